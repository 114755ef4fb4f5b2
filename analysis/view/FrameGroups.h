#pragma once

#include "analysis/walk/FrameRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mpeg {

// What a graph of a stream shows per frame: its bitrate, and in Layer III the bit reservoir
// before it and its unused bytes (BitReservoir.h).
enum class FrameSeries : std::uint8_t { Bitrate, Reservoir, UnusedBytes };
inline constexpr std::size_t FrameSeriesCount = 3;

// A whole stream in at most `capacity` groups of consecutive frames, all of one size, a power
// of two: the data of graphs that show any stream, also one of a billion frames, in a few
// thousand columns, in memory that does not grow with the stream. A group keeps the maximum and
// the sum (for the mean) of each series over its frames, its bytes, and whether the stream broke
// there or how many of its frames are damaged. When the groups run out of room, neighbours merge pairwise and
// every group holds twice as many frames as before.
//
// The info frame holds no audio: it counts as a frame of its group but gives no value.
class FrameGroups {
public:
    // More than the widest graph has device pixels; 8192 groups take 700 KB.
    static constexpr std::size_t DefaultCapacity = 8192;

    struct Value {
        int max = 0;
        std::int64_t sum = 0;
        std::int64_t count = 0; // frames that gave a value

        void add(int value);
        void merge(const Value& other);
        double mean() const {
            return count == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(count);
        }
    };

    struct Group {
        std::int64_t firstOffset = 0; // of its first frame
        std::int64_t endOffset = 0;   // where its last frame ends
        std::array<Value, FrameSeriesCount> values;
        std::int64_t syncLosses = 0; // before one of its frames, or after the last frame of all
        std::int64_t damaged = 0;    // its frames whose main data does not hold together (--deep)
        bool info = false;           // holds the info frame
        bool truncated = false;      // the cut last frame of the stream follows it

        const Value& value(FrameSeries series) const { return values[static_cast<std::size_t>(series)]; }
        void merge(const Group& next);
    };

    // `capacity` is even and at least 2.
    explicit FrameGroups(std::size_t capacity = DefaultCapacity);

    void add(const FrameRecord& record);
    // A sync loss right before frame `frame` (one that was added), or after the last frame when
    // `frame` is the last one and the stream did not go on.
    void markSyncLoss(std::int64_t frame);
    // The stream ends in a cut frame after the last frame added.
    void markTruncated();

    const std::vector<Group>& groups() const { return groups_; }
    std::int64_t frames() const { return frames_; }
    std::int64_t framesPerGroup() const { return framesPerGroup_; }

    // The first frame of group `index` and how many it holds.
    std::int64_t firstFrame(std::size_t index) const {
        return static_cast<std::int64_t>(index) * framesPerGroup_;
    }
    std::int64_t frameCount(std::size_t index) const;
    // The first frame of the group whose bytes hold `offset`, or else of the first group after it;
    // nothing when every group ends before it.
    std::optional<std::int64_t> frameNear(std::int64_t offset) const;
    // The group that holds frame `frame` (< frames()).
    std::size_t groupOf(std::int64_t frame) const {
        return static_cast<std::size_t>(frame / framesPerGroup_);
    }

    // Whether any frame gave the series a value, and its largest value over the stream.
    bool has(FrameSeries series) const { return total_[static_cast<std::size_t>(series)].count > 0; }
    int maximum(FrameSeries series) const { return total_[static_cast<std::size_t>(series)].max; }

private:
    void halve();

    std::size_t capacity_;
    std::int64_t frames_ = 0;
    std::int64_t framesPerGroup_ = 1;
    std::int64_t roomInGroup_ = 0; // frames the last group takes before the next begins
    std::vector<Group> groups_;
    std::array<Value, FrameSeriesCount> total_;
};

} // namespace mpeg
