#pragma once

#include "analysis/format/FrameShape.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace mpeg {

class LookaheadReader;

// Finds the frames of one stream between the leading and the trailing tags and tells a listener
// of them in file order (WalkListener.h): the bytes before the first frame, the info frame, every
// frame, each place where the chain of frames broke and what the walk stepped over there, and a
// last frame cut short. It counts nothing itself: what the frames add up to is the listeners'.
//
// A header counts as the first frame of a stream only when the frames after it confirm it
// (ConfirmingFrames); a frame that holds a Xing/Info/VBRI tag is written by a muxer, not by the
// encoder, and is confirmed by the audio frames after it, whatever its own bitrate, mode and flag
// bits say.
class StreamWalker {
public:
    StreamWalker(LookaheadReader& reader, std::int64_t audioStart, const std::stop_token& stop,
                 WalkListener& listener);

    // Walks to the end of the audio (the reader's data end), or until a stop request.
    void walk();

    // Valid headers before the first frame that no frames confirmed.
    const Occurrences& rejectedSyncs() const { return rejected_; }

private:
    // A frame that begins at some offset; length 0 when none does.
    struct Frame {
        FrameShape shape;
        int length = 0;
        std::uint32_t word = 0; // the header
    };
    // The stream that a search after a sync loss looks to go on with: its kind, and the header of
    // its last audio frame before the loss (0 when only the info frame came).
    struct Continuation {
        const FrameShape& stream;
        std::uint32_t word = 0;
    };

    Frame frameAt(std::int64_t offset, const FrameShape* stream);
    int freeFormatLength(std::int64_t offset, const FrameShape& shape);
    bool confirmed(std::int64_t offset, const Frame& frame);
    bool endConfirms(std::int64_t offset, const FrameShape& shape, int followers, std::int64_t next);
    bool confirmedAsInfoFrame(std::int64_t offset, const Frame& frame);
    bool zerosToEnd(std::int64_t from);
    bool continues(std::int64_t offset, const Frame& frame, const Continuation& continuation);
    std::optional<std::int64_t> nextOfStream(std::int64_t from, const Continuation& continuation);
    std::optional<std::int64_t> findConfirmedFrame(std::int64_t from, const FrameShape* stream,
                                                   bool firstOfStream = false,
                                                   const Continuation* continuation = nullptr);
    std::optional<InfoFrameTags> infoTagsAt(std::int64_t offset, const Frame& frame);
    std::int64_t endOfChain(std::int64_t offset, const FrameShape& stream, std::int64_t& frames);
    std::optional<std::int64_t> resume(std::int64_t offset, const FrameShape& stream, bool cut,
                                       std::uint32_t lastWord);
    bool cutShort(std::int64_t previous, std::int64_t end, const FrameShape& stream);
    void skipped(std::int64_t from, std::int64_t to, bool zeros, JunkPlace place);
    // The ranges of a sync loss wait until the walk knows where the loss stands.
    void hold(std::int64_t from, std::int64_t to, bool zeros);
    void hold(WalkRange range);
    void tellHeld(JunkPlace place);
    void handOn(std::int64_t offset, const Frame& frame, std::span<const std::uint8_t> bytes, bool info,
                const InfoFrameTags* tags);

    LookaheadReader& reader_;
    std::int64_t audioStart_;
    const std::stop_token& stop_;
    WalkListener& listener_;

    Occurrences rejected_;
    // The ranges of the sync loss being looked into, in file order, up to MaxHeldRanges.
    static constexpr std::size_t MaxHeldRanges = 1024;
    std::vector<WalkRange> held_;
    // The unpadded length of the stream's free-format frames, once measured.
    int freeFormatBase_ = 0;
    // The last header decoded, and the shortest frame of its kind: most frames repeat the one
    // before.
    std::uint32_t lastWord_ = 0;
    std::optional<FrameShape> lastShape_;
    int lastShortest_ = 0;
    // Whether every byte the current search has passed over is 0: padding, not junk.
    bool zeros_ = true;
    // Where the run of zero bytes from the start of the audio ends, while it lasts: a frame after
    // nothing but padding stands at the start of the audio.
    std::int64_t zeroEnd_ = 0;
    // Where the frames stand that confirmed the last frame to continue the stream after a sync
    // loss: once the chain breaks again before them, each of them is a frame of the stream already.
    std::vector<std::int64_t> confirmingRun_;
};

} // namespace mpeg
