#include "FrameCrc.h"

namespace mpeg {

// Not written yet.
std::uint16_t mpegCrc16(std::span<const std::uint8_t> /*bytes*/, std::uint16_t crc) {
    return crc;
}

std::optional<bool> layer3CrcMatches(std::span<const std::uint8_t> /*frame*/, const FrameSpec& /*spec*/) {
    return std::nullopt;
}

std::uint16_t lameTagCrc(std::span<const std::uint8_t> /*bytes*/) {
    return 0;
}

} // namespace mpeg
