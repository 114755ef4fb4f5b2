#pragma once

#include "analysis/format/FrameShape.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mpeg {

// What a repair needs of a walk beyond its summary and its map: the info frame's bytes, to
// rewrite them; where the audio frames stand, for the seek table that points into them; the first
// audio frame's header, for an info frame made to match; and where a sync loss follows a frame that
// was cut short. Flat in memory, whatever the stream's length.
class RepairSurvey : public WalkListener {
public:
    // The most frame marks kept: every frame's up to this many frames, every second frame's up to
    // twice as many, and so on. A seek table has 100 entries; 1024 marks put each within a tenth
    // of a percent of the stream.
    static constexpr std::size_t MaxMarks = 1024;

    void frame(const WalkedFrame& frame) override;
    void syncLoss(const SyncLoss& loss) override;

    // The info frame, when the walk found one.
    struct InfoFrame {
        std::int64_t offset = 0;
        FrameShape shape;
        std::vector<std::uint8_t> bytes;
        InfoFrameTags tags;
    };
    const std::optional<InfoFrame>& infoFrame() const { return info_; }

    // An audio frame's number (0 for the first) and where it begins in the file.
    struct FrameMark {
        std::int64_t frame = 0;
        std::int64_t offset = 0;
    };
    // The frames whose number is a multiple of the same power of two, in file order, the first
    // always among them.
    const std::vector<FrameMark>& frameMarks() const { return marks_; }
    std::int64_t audioFrames() const { return frames_; }
    // The header word of the first audio frame; 0 without one.
    std::uint32_t firstAudioHeader() const { return firstAudioHeader_; }
    // The offsets of the sync losses after a frame cut short (SyncLoss::cut), in file order.
    const std::vector<std::int64_t>& cutLosses() const { return cuts_; }
    // Where the last of the audio frames that the info frame counts ends, when more follow it.
    std::optional<std::int64_t> countedEnd() const { return frames_ > counted_ ? countedEnd_ : std::nullopt; }

private:
    std::optional<InfoFrame> info_;
    std::vector<FrameMark> marks_;
    std::int64_t frames_ = 0;
    std::int64_t stride_ = 1;
    std::uint32_t firstAudioHeader_ = 0;
    std::vector<std::int64_t> cuts_;
    std::int64_t counted_ = -1; // the info frame's count of audio frames; -1 without one
    std::optional<std::int64_t> countedEnd_;
};

} // namespace mpeg
