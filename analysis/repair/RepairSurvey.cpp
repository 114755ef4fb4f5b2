/*
 * Condenses a walk, as its frames and sync losses come in file order, into what planning a repair
 * needs. An info frame is set aside and not numbered, so audio frames count from 0, and its frame
 * count tells which later frame ends the counted ones.
 */
#include "analysis/repair/RepairSurvey.h"

#include "analysis/format/HeaderLayout.h"

#include <algorithm>

namespace mpeg {

void RepairSurvey::frame(const WalkedFrame& frame) {
    if (frame.info) {
        InfoFrame info{frame.offset, frame.shape, {frame.bytes.begin(), frame.bytes.end()}, {}};
        if (frame.tags != nullptr)
            info.tags = *frame.tags;
        if (info.tags.info && info.tags.info->frames)
            counted_ = *info.tags.info->frames;
        info_ = std::move(info);
        return;
    }
    if (frames_ == 0 && frame.bytes.size() >= HeaderSize)
        firstAudioHeader_ = headerWord(frame.bytes.data());
    if (frames_ % stride_ == 0) {
        if (marks_.size() == MaxMarks) {
            // Every second mark goes, and so does every second frame's from here on.
            stride_ *= 2;
            const std::int64_t stride = stride_;
            marks_.erase(std::remove_if(marks_.begin(), marks_.end(),
                                        [stride](const FrameMark& mark) { return mark.frame % stride != 0; }),
                         marks_.end());
        }
        // With the stride at 1, the marks fill at frame 1024: the odd ones go, 512 stay, and 1024
        // is a multiple of the new stride, so it is marked too.
        if (frames_ % stride_ == 0)
            marks_.push_back({frames_, frame.offset});
    }
    ++frames_;
    if (frames_ == counted_)
        countedEnd_ = frame.offset + frame.length;
}

void RepairSurvey::syncLoss(const SyncLoss& loss) {
    if (loss.cut)
        cuts_.push_back(loss.offset);
}

} // namespace mpeg
