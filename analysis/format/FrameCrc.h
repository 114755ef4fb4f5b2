#pragma once

#include "analysis/format/FrameShape.h"

#include <cstdint>
#include <optional>
#include <span>

namespace mpeg {

// The CRC-16 of MPEG audio (ISO/IEC 11172-3, 2.4.3.1): generator x^16 + x^15 + x^2 + 1 (0x8005),
// register preset to 0xFFFF, bits taken most significant first.
std::uint16_t mpegCrc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

// Whether a protected Layer III frame carries the right CRC: the check covers header bytes 2 and
// 3 and the side information, and is stored in the two bytes after the header. `frame` begins
// with the header; nothing when the frame has no CRC, is not Layer III, or `frame` holds fewer
// than 6 + sideInfoSize(shape) bytes.
std::optional<bool> layer3CrcMatches(std::span<const std::uint8_t> frame, const FrameShape& shape);

// The CRC that the LAME tag stores over the bytes of its frame before the CRC itself (190 bytes
// in MPEG 1 stereo with all four Xing fields; fewer where the side information is shorter or
// fields are left out): CRC-16 with the same generator, bits taken least significant first,
// preset 0 (the "CRC-16/ARC" of zlib-era tools).
std::uint16_t lameTagCrc(std::span<const std::uint8_t> bytes);

} // namespace mpeg
