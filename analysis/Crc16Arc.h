#pragma once

#include <cstdint>
#include <span>

namespace mpeg {

// CRC-16/ARC: generator x^16 + x^15 + x^2 + 1, bits least significant first, preset 0, no final
// inversion; the CRC of LAME's tag and of its music CRC. Goes on from `crc`, so that a CRC over
// pieces equals the CRC over them joined.
std::uint16_t crc16Arc(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

} // namespace mpeg
