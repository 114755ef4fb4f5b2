/*
 * Gathers the events of a walk: frames go to the record store and to the graph's groups, sync
 * losses wait for the next frame that stands at or after them, and progress is passed on in
 * permille when it changes. finish() must come last, as it gives the losses still waiting to the
 * last frame.
 */
#include "analysis/FrameCollector.h"

#include "analysis/LookaheadReader.h"

#include <algorithm>
#include <utility>

namespace mpeg {

FrameCollector::FrameCollector(std::size_t tableLimit, std::size_t graphGroups, Progress progress)
    : store_(tableLimit)
    , groups_(graphGroups)
    , progress_(std::move(progress)) {}

void FrameCollector::frame(const FrameRecord& record) {
    store_.add(record);
    groups_.add(record);
    // Losses come in file order, and so do frames.
    const auto reached = std::find_if(pendingLosses_.begin(), pendingLosses_.end(),
                                      [&record](std::int64_t loss) { return loss > record.offset; });
    // With losses at 500 and 900 pending, a frame at 800 takes the first, and the second waits for
    // a later frame.
    for (auto loss = pendingLosses_.begin(); loss != reached; ++loss)
        groups_.markSyncLoss(groups_.frames() - 1);
    pendingLosses_.erase(pendingLosses_.begin(), reached);
}

void FrameCollector::syncLoss(const SyncLoss& loss) {
    pendingLosses_.push_back(loss.offset);
}

void FrameCollector::truncatedFrame(std::int64_t /*offset*/) {
    groups_.markTruncated();
}

void FrameCollector::progress(std::int64_t offset, std::int64_t end) {
    if (!progress_)
        return;
    const bool known = end > 0 && end != LookaheadReader::NoLimit;
    // Clamped before scaling, so the result stays within 0 to 1000: 1500 of 4000 gives 375. -1
    // stands for an unknown end.
    const int permille = known ? static_cast<int>(std::clamp<std::int64_t>(offset, 0, end) * 1000 / end) : -1;
    if (permille != std::exchange(permille_, permille))
        progress_(permille);
}

void FrameCollector::finish() {
    for (std::size_t i = 0; i < pendingLosses_.size(); ++i)
        groups_.markSyncLoss(groups_.frames() - 1);
    pendingLosses_.clear();
}

} // namespace mpeg
