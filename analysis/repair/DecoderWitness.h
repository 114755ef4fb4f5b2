#pragma once

#include "analysis/format/FrameShape.h"
#include "analysis/repair/RepairPlan.h"
#include "analysis/tags/TrailingTags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mpeg {

// A second witness for what a repair drops, that shares none of the walk's rules: Debian's
// libmpg123, the decoder's own reading of frames (mpg123_framebyframe_next), over each dropped
// range in its context, the bytes before and after it. What it takes from the dropped bytes as a
// frame of the stream (its version, layer and sampling rate) that the stream goes on after is
// audio: the next frame of the stream, or the end of the dropped bytes (where the kept frames or
// the audio's end follow), begins where it ends (a chain of frames) or after fewer foreign bytes
// than it holds (frames between bits of junk, as a dump leaves its packet headers in). A false sync
// that it takes and loses again (it reaches into the kept frame after the dropped bytes, or
// nothing of the stream follows it soon) is junk.
//
// It reads only around what is dropped: each range and up to `ContextBytes` on either side,
// ranges whose context meets read as one.
class DecoderWitness {
public:
    static constexpr std::int64_t ContextBytes = 16 << 10;

    // A range the plan drops.
    struct Drop {
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };

    // What the witness found in the dropped bytes, where it found frames.
    struct Disagreement {
        FrameShape stream;
        Drop drop; // the first range with frames in it
        std::int64_t firstFrame = 0;
        std::int64_t frames = 0;  // frames of the stream that lead on, in all ranges
        std::int64_t ranges = 0;  // the ranges that hold them
        std::string text() const; // in English, with the figures
    };

    // `stream`: the stream's first frame, for its version, layer and sampling rate; `readAt`
    // reads the original, `size` bytes long.
    DecoderWitness(const FrameShape& stream, ReadAt readAt, std::int64_t size);

    // Nothing where every range holds no frame of the stream that leads on.
    std::optional<Disagreement> examine(std::vector<Drop> drops) const;

    // The ranges `plan` drops from the stream: junk and a cut frame (RIFF chunks are the
    // container's, not the stream's).
    static std::vector<Drop> dropsOf(const RepairPlan& plan);

private:
    struct Frame {
        std::int64_t offset = 0;
        std::int64_t length = 0;
        bool ofTheStream = false;
    };

    std::vector<Frame> framesIn(std::int64_t from, std::int64_t to) const;
    static bool leadsOn(const std::vector<Frame>& frames, std::size_t i, std::int64_t end);

    FrameShape stream_;
    ReadAt readAt_;
    std::int64_t size_;
};

} // namespace mpeg
