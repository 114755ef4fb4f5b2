/*
 * Sums a stream up in a bounded number of equal groups as its frames arrive. add fills the last
 * group and opens a new one once roomInGroup_ reaches 0, calling halve first if the capacity is
 * used up. So each group but the last holds exactly framesPerGroup_ frames, which lets frame and
 * group numbers be converted by plain multiplication and division.
 */
#include "analysis/view/FrameGroups.h"

#include <algorithm>

namespace mpeg {

void FrameGroups::Value::add(int value) {
    max = count == 0 ? value : std::max(max, value);
    sum += value;
    ++count;
}

void FrameGroups::Value::merge(const Value& other) {
    // The max of an empty value is only its initial 0, not a value to compare with.
    if (other.count == 0)
        return;
    max = count == 0 ? other.max : std::max(max, other.max);
    sum += other.sum;
    count += other.count;
}

void FrameGroups::Group::merge(const Group& next) {
    // firstOffset stays, so next must be the group directly behind this one.
    endOffset = next.endOffset;
    for (std::size_t series = 0; series < FrameSeriesCount; ++series)
        values[series].merge(next.values[series]);
    syncLosses += next.syncLosses;
    damaged += next.damaged;
    info = info || next.info;
    truncated = truncated || next.truncated;
}

// Halving needs whole pairs, so an odd capacity is rounded down and the least is 2: 7 gives 6, 0
// gives 2.
FrameGroups::FrameGroups(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity / 2 * 2, 2)) {
    groups_.reserve(capacity_);
}

void FrameGroups::add(const FrameRecord& record) {
    if (roomInGroup_ == 0) {
        // Every group is full: when there is no room for another, pairs of them make room.
        if (groups_.size() == capacity_)
            halve();
        groups_.push_back({record.offset, record.offset, {}, 0, 0, false, false});
        roomInGroup_ = framesPerGroup_;
    }
    --roomInGroup_;
    ++frames_;
    Group& group = groups_.back();
    group.endOffset = record.offset + record.length;
    group.damaged += record.damaged == DamageState::Damaged ? 1 : 0;
    if (record.info) {
        group.info = true;
        return;
    }
    const std::array<bool, FrameSeriesCount> given{true, record.layer3, record.layer3};
    const std::array<int, FrameSeriesCount> values{record.bitrate, record.reservoir, record.unusedBytes};
    for (std::size_t series = 0; series < FrameSeriesCount; ++series) {
        if (!given[series])
            continue;
        group.values[series].add(values[series]);
        // The stream's totals are kept apart from the groups, so halving leaves them alone.
        total_[series].add(values[series]);
    }
}

// Every pair of neighbours becomes one group; the groups then hold twice as many frames, and
// the frame that comes next begins a group of its own.
void FrameGroups::halve() {
    const std::size_t half = groups_.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        // Group i is written only after pair 2i, 2i + 1 is read, so working in place loses
        // nothing. With capacity 4, frame 4 finds four groups of one frame; they become two of
        // two, and it opens group 2, whose firstFrame is 4.
        Group merged = groups_[2 * i];
        merged.merge(groups_[2 * i + 1]);
        groups_[i] = merged;
    }
    groups_.resize(half);
    framesPerGroup_ *= 2;
}

void FrameGroups::markSyncLoss(std::int64_t frame) {
    if (frames_ == 0)
        return;
    ++groups_[groupOf(std::clamp<std::int64_t>(frame, 0, frames_ - 1))].syncLosses;
}

void FrameGroups::markTruncated() {
    if (!groups_.empty())
        groups_.back().truncated = true;
}

std::int64_t FrameGroups::frameCount(std::size_t index) const {
    // The last group may be partly filled: 10 frames in groups of 4 give 4, 4 and 2.
    return std::min(framesPerGroup_, frames_ - firstFrame(index));
}

std::optional<std::int64_t> FrameGroups::frameNear(std::int64_t offset) const {
    const auto found = std::partition_point(
        groups_.begin(), groups_.end(), [offset](const Group& group) { return group.endOffset <= offset; });
    if (found == groups_.end())
        return std::nullopt;
    return firstFrame(static_cast<std::size_t>(found - groups_.begin()));
}

} // namespace mpeg
