/*
 * Packs each frame record into a StoredFrame and unpacks it again on demand. add narrows the
 * numbers and folds the small fields into two bytes through flagsOf and damageOf; record reverses
 * this with the same masks and shifts, so the two sides must change together. Frames past the
 * limit only raise total_.
 */
#include "analysis/view/FrameStore.h"

#include <algorithm>
#include <limits>

namespace mpeg {

namespace {

// Marks a frame without a measured bandwidth; add caps measured values one below it, so that none
// can be mistaken for it.
constexpr int NoCodedHz = 0xFFFF;
constexpr unsigned ModeMask = 0x03, PaddingBit = 0x04, InfoBit = 0x08, CrcShift = 4, CrcMask = 0x30,
                   Layer3Bit = 0x40;

// Values outside 0 to 65535 do not come from MPEG audio; should a broken frame give one, it is
// pinned to the nearer end rather than wrapped round.
std::uint16_t narrow(int value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, int{std::numeric_limits<std::uint16_t>::max()}));
}

// Mode 1 with padding, CRC state 2 and Layer III gives 0x01 + 0x04 + 0x20 + 0x40 = 0x65.
std::uint8_t flagsOf(const FrameRecord& record) {
    unsigned flags = static_cast<unsigned>(record.mode) & ModeMask;
    flags |= record.padding ? PaddingBit : 0u;
    flags |= record.info ? InfoBit : 0u;
    flags |= (static_cast<unsigned>(record.crc) << CrcShift) & CrcMask;
    flags |= record.layer3 ? Layer3Bit : 0u;
    return static_cast<std::uint8_t>(flags);
}

// State 2, granule 1, channel 0 and fault 5 give 2 + 4 + 0 + 0x50 = 0x56.
std::uint8_t damageOf(const FrameRecord& record) {
    const FrameDamage& damage = record.damage;
    return static_cast<std::uint8_t>(
        (static_cast<unsigned>(record.damaged) & 3u) | static_cast<unsigned>(damage.granule & 1) << 2 |
        static_cast<unsigned>(damage.channel & 1) << 3 | (static_cast<unsigned>(damage.fault) & 15u) << 4);
}

} // namespace

// Only this enumerator is tested. A larger one would have to be named here, as damageOf masks the
// fault to 4 bits and would cut it silently.
static_assert(static_cast<unsigned>(MainDataFault::MainDataPastFrame) < 16,
              "a fault fits the store's 4 bits");

FrameStore::FrameStore(std::size_t limit)
    : limit_(limit) {}

// The clamp runs in 64 bits before the cast, so a negative count becomes 0 instead of a huge size.
void FrameStore::reserve(std::int64_t frames) {
    frames_.reserve(
        static_cast<std::size_t>(std::clamp<std::int64_t>(frames, 0, static_cast<std::int64_t>(limit_))));
}

void FrameStore::add(const FrameRecord& record) {
    ++total_;
    if (frames_.size() >= limit_)
        return;
    frames_.push_back(
        {record.offset, narrow(record.length), narrow(record.bitrate), narrow(record.mainDataBegin),
         narrow(record.mainDataBytes), narrow(record.reservoir), narrow(record.unusedBytes), flagsOf(record),
         damageOf(record),
         record.codedHz < 0 ? std::uint16_t{NoCodedHz} : narrow(std::min(record.codedHz, NoCodedHz - 1))});
}

FrameRecord FrameStore::record(std::size_t index) const {
    const StoredFrame& frame = frames_[index];
    FrameRecord record;
    // The index serves as the number because the kept frames are the first ones handed in, without
    // gaps.
    record.number = static_cast<std::int64_t>(index);
    record.offset = frame.offset;
    record.length = frame.length;
    record.bitrate = frame.bitrate;
    record.mode = static_cast<ChannelMode>(frame.flags & ModeMask);
    record.padding = (frame.flags & PaddingBit) != 0;
    record.info = (frame.flags & InfoBit) != 0;
    record.crc = static_cast<CrcState>((frame.flags & CrcMask) >> CrcShift);
    record.layer3 = (frame.flags & Layer3Bit) != 0;
    record.mainDataBegin = frame.mainDataBegin;
    record.mainDataBytes = frame.mainDataBytes;
    record.reservoir = frame.reservoir;
    record.unusedBytes = frame.unusedBytes;
    record.damaged = static_cast<DamageState>(frame.damage & 3);
    record.codedHz = frame.codedHz == NoCodedHz ? -1 : frame.codedHz;
    // For other states the damage details keep their defaults, whatever the stored bits say.
    if (record.damaged == DamageState::Damaged)
        record.damage = {frame.damage >> 2 & 1, frame.damage >> 3 & 1,
                         static_cast<MainDataFault>(frame.damage >> 4)};
    return record;
}

std::optional<std::size_t> FrameStore::frameAt(std::int64_t offset) const {
    // The first frame that ends after `offset`: frames are in file order and do not overlap.
    const auto found =
        std::partition_point(frames_.begin(), frames_.end(), [offset](const StoredFrame& frame) {
            // With frames at 100 and 200, each 50 bytes long, offset 149 gives index 0, while 150
            // lies in the gap and gives index 1.
            return frame.offset + frame.length <= offset;
        });
    // Also reached when the offset lies in a frame that was counted but not kept.
    if (found == frames_.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - frames_.begin());
}

} // namespace mpeg
