#include "analysis/format/FrameCrc.h"

#include <array>
#include <numeric>

namespace mpeg {

namespace {

// What eight shifts do to the register when one byte enters it: the classic table of 256
// remainders, one per byte value, most significant bit first.
constexpr std::array<std::uint16_t, 256> msbFirstTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & 0x8000u) ? (crc << 1) ^ MpegCrcGenerator : crc << 1) & 0xFFFFu;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> MsbFirst = msbFirstTable();
static_assert(MsbFirst[1] == MpegCrcGenerator && MsbFirst[0x80] == 0x8303);

// The CRC check covers header bytes 2 and 3 (bitrate to emphasis).
constexpr std::size_t CoveredHeaderOffset = 2, CoveredHeaderSize = 2;

} // namespace

std::uint16_t mpegCrc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    return std::accumulate(bytes.begin(), bytes.end(), crc, [](std::uint16_t value, std::uint8_t byte) {
        return static_cast<std::uint16_t>(value << 8 ^ MsbFirst[(value >> 8 ^ byte) & 0xFF]);
    });
}

std::uint16_t headerCrc(std::span<const std::uint8_t> frame) {
    return mpegCrc16(frame.subspan(CoveredHeaderOffset, CoveredHeaderSize));
}

std::uint16_t storedCrc(std::span<const std::uint8_t> frame) {
    return static_cast<std::uint16_t>(frame[HeaderSize] << 8 | frame[HeaderSize + 1]);
}

std::optional<bool> layer3CrcMatches(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    if (!shape.crc || shape.layer != 3)
        return std::nullopt;
    const std::size_t start = audioDataStart(shape);
    const auto sideInfo = static_cast<std::size_t>(sideInfoSize(shape));
    if (frame.size() < start + sideInfo)
        return std::nullopt;
    return mpegCrc16(frame.subspan(start, sideInfo), headerCrc(frame)) == storedCrc(frame);
}

} // namespace mpeg
