/*
 * Sorts the walk's events as they come: the info frame's bytes are copied, audio frames leave
 * their lengths, and sync losses are kept only after a cut frame.
 */
#include "analysis/RepairSurvey.h"

#include "analysis/HeaderLayout.h"

#include <limits>

namespace mpeg {

static_assert(LongestFrameBytes <= std::numeric_limits<std::uint16_t>::max(),
              "a frame's length fits two bytes");

void RepairSurvey::frame(const WalkedFrame& frame) {
    if (frame.info) {
        InfoFrame info{frame.offset, frame.shape, {frame.bytes.begin(), frame.bytes.end()}, {}};
        if (frame.tags != nullptr)
            info.tags = *frame.tags;
        info_ = std::move(info);
        return;
    }
    // Must precede the push below: an empty list marks the first audio frame.
    if (lengths_.empty() && frame.bytes.size() >= HeaderSize)
        firstAudioHeader_ = headerWord(frame.bytes.data());
    lengths_.push_back(static_cast<std::uint16_t>(frame.length));
}

void RepairSurvey::syncLoss(const SyncLoss& loss) {
    if (loss.cut)
        cuts_.push_back(loss.offset);
}

} // namespace mpeg
