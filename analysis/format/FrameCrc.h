#pragma once

#include "analysis/format/FrameShape.h"

#include <cstdint>
#include <optional>
#include <span>

namespace mpeg {

// Whether a frame's CRC-16 was checked and matched: every protected frame is checked, over the
// side information in Layer III and the bit allocation (and in Layer II the scale factor
// selection) in Layers I and II.
enum class CrcState : std::uint8_t { None, Ok, Failed };

// The CRC-16 of MPEG audio (ISO/IEC 11172-3, 2.4.3.1): generator x^16 + x^15 + x^2 + 1 (0x8005),
// register preset to 0xFFFF, bits taken most significant first.
std::uint16_t mpegCrc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);
// Its generator without the x^16 term.
inline constexpr std::uint16_t MpegCrcGenerator = 0x8005;

// The two parts of a protected frame's CRC that every layer shares, `frame` beginning with a
// header whose protection bit asks for a CRC and holding audioDataStart(shape) bytes: the
// register after header bytes 2 and 3 (bitrate to emphasis; the sync word, version, layer and
// protection bit are left out), and the CRC the frame stores in the two bytes after the header.
std::uint16_t headerCrc(std::span<const std::uint8_t> frame);
std::uint16_t storedCrc(std::span<const std::uint8_t> frame);

// Whether a protected Layer III frame carries the right CRC: the check covers header bytes 2 and
// 3 and the side information, and is stored in the two bytes after the header. `frame` begins
// with the header; nothing when the frame has no CRC, is not Layer III, or `frame` holds fewer
// than audioDataStart(shape) + sideInfoSize(shape) bytes.
std::optional<bool> layer3CrcMatches(std::span<const std::uint8_t> frame, const FrameShape& shape);

} // namespace mpeg
