#pragma once

#include "analysis/format/HeaderLayout.h"
#include "analysis/walk/FrameRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mpeg {

// One frame as a view keeps it: 24 bytes, so that a million frames take 24 MB. The frame's
// number is its index in the store; everything else of FrameRecord is here, narrowed to what
// MPEG audio can hold: a frame's length and bitrate, main_data_begin (at most 511) and the
// reservoir and main-data figures all fit 16 bits.
struct StoredFrame {
    std::int64_t offset = 0;
    std::uint16_t length = 0;
    std::uint16_t bitrate = 0; // kbit/s
    std::uint16_t mainDataBegin = 0;
    std::uint16_t mainDataBytes = 0;
    std::uint16_t reservoir = 0;
    std::uint16_t unusedBytes = 0;
    // Bits 0-1 the channel mode, 2 padding, 3 the info frame, 4-5 the CRC state, 6 Layer III.
    std::uint8_t flags = 0;
    // Bits 0-1 the damage state, 2 the damaged granule, 3 its channel, 4-7 what failed.
    std::uint8_t damage = 0;
    // The coded bandwidth in Hz (at most 24000); 0xFFFF where the frame was not measured.
    std::uint16_t codedHz = 0xFFFF;
};
static_assert(sizeof(StoredFrame) == 24, "the README states 24 bytes per frame");
static_assert(LongestFrameBytes <= 0xFFFF && MaxFreeFormatKbits <= 0xFFFF,
              "a frame's length and bitrate fit the store's 16 bits");

// The walk's frame records in one array, in file order, up to a bound: a file of short frames
// can hold a billion of them (64 GiB of 72-byte frames), which no table needs and no memory
// holds. Frames after the first `limit` are counted, not kept.
class FrameStore {
public:
    // 4 million frames, 96 MB: 29 hours of MPEG 1 Layer III, 24 hours of Layer II at 48 kHz.
    static constexpr std::size_t DefaultLimit = 4'000'000;

    explicit FrameStore(std::size_t limit = DefaultLimit);

    // Makes room for `frames` frames at once (at most the limit), so that the array need not
    // grow, and be copied, as the frames come. Memory is taken only as frames fill it.
    void reserve(std::int64_t frames);

    // Keeps the record while there is room, and counts it; its number is taken to be the count of
    // records before it.
    void add(const FrameRecord& record);

    // Frames kept, and frames handed in (kept or not).
    std::size_t size() const { return frames_.size(); }
    std::int64_t total() const { return total_; }
    bool complete() const { return total_ == static_cast<std::int64_t>(frames_.size()); }

    // The kept frame `index` as the walk handed it on (index < size()).
    FrameRecord record(std::size_t index) const;
    std::int64_t offset(std::size_t index) const { return frames_[index].offset; }

    // The kept frame that holds byte `offset`, or else the first one after it; nothing when no
    // kept frame ends after `offset`.
    std::optional<std::size_t> frameAt(std::int64_t offset) const;

private:
    std::size_t limit_;
    std::int64_t total_ = 0;
    std::vector<StoredFrame> frames_;
};

} // namespace mpeg
