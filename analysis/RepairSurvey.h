#pragma once

#include "analysis/FrameShape.h"
#include "analysis/InfoFrame.h"
#include "analysis/WalkListener.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mpeg {

// What a repair needs of a walk beyond its summary and its map: the info frame's bytes, to
// rewrite them; the length of every audio frame, to place each in the copy (the seek table
// points into it); the first audio frame's header, for an info frame made to match; and where a
// sync loss follows a frame that was cut short. Two bytes per audio frame.
class RepairSurvey : public WalkListener {
public:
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

    const std::vector<std::uint16_t>& frameLengths() const { return lengths_; }
    // The header word of the first audio frame; 0 without one.
    std::uint32_t firstAudioHeader() const { return firstAudioHeader_; }
    // The offsets of the sync losses after a frame cut short (SyncLoss::cut), in file order.
    const std::vector<std::int64_t>& cutLosses() const { return cuts_; }

private:
    std::optional<InfoFrame> info_;
    std::vector<std::uint16_t> lengths_;
    std::uint32_t firstAudioHeader_ = 0;
    std::vector<std::int64_t> cuts_;
};

} // namespace mpeg
