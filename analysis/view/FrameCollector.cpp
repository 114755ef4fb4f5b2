#include "analysis/view/FrameCollector.h"

#include <algorithm>
#include <utility>

namespace mpeg {

FrameCollector::FrameCollector(std::size_t tableLimit, std::size_t graphGroups, Progress progress)
    : store_(tableLimit)
    , groups_(graphGroups)
    , progress_(std::move(progress)) {}

void FrameCollector::record(const FrameRecord& record) {
    if (store_.total() == 0 && end_ > record.offset) {
        // As many frames as the rest of the audio holds if none were shorter than a quarter of
        // the first (a VBR stream's info frame is often four times its quietest frames), or than
        // a header and the shortest side information.
        const std::int64_t shortest = std::max(record.length / 4, 13);
        store_.reserve((end_ - record.offset) / shortest + 1);
    }
    store_.add(record);
    groups_.add(record);
    // Losses come in file order, and so do frames.
    const auto reached = std::find_if(pendingLosses_.begin(), pendingLosses_.end(),
                                      [&record](std::int64_t loss) { return loss > record.offset; });
    for (auto loss = pendingLosses_.begin(); loss != reached; ++loss)
        groups_.markSyncLoss(groups_.frames() - 1);
    pendingLosses_.erase(pendingLosses_.begin(), reached);
}

void FrameCollector::syncLoss(const SyncLoss& loss) {
    pendingLosses_.push_back(loss.offset);
}

void FrameCollector::range(const WalkRange& range) {
    if (range.kind == RangeKind::TruncatedFrame)
        groups_.markTruncated();
}

void FrameCollector::progress(std::int64_t offset, std::int64_t end) {
    const bool known = end > 0 && end != UnknownEnd;
    end_ = known ? end : 0;
    if (!progress_)
        return;
    const int permille = known ? static_cast<int>(std::clamp<std::int64_t>(offset, 0, end) * 1000 / end) : -1;
    if (permille != std::exchange(permille_, permille))
        progress_(permille);
}

void FrameCollector::end(std::int64_t /*audioEnd*/) {
    for (std::size_t i = 0; i < pendingLosses_.size(); ++i)
        groups_.markSyncLoss(groups_.frames() - 1);
    pendingLosses_.clear();
}

} // namespace mpeg
