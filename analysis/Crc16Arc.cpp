/*
 * Takes the CRC a byte at a time through a table built at compile time from the generator.
 */
#include "analysis/Crc16Arc.h"

#include <array>

namespace mpeg {

namespace {

// 0x8005, the generator without its top term, with its 16 bits reversed to match the shift to the
// right.
constexpr std::uint16_t ReflectedGenerator = 0xA001;

constexpr std::array<std::uint16_t, 256> lsbFirstTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ ReflectedGenerator : crc >> 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto LsbFirst = lsbFirstTable();

} // namespace

std::uint16_t crc16Arc(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (const std::uint8_t byte : bytes)
        crc = static_cast<std::uint16_t>(crc >> 8 ^ LsbFirst[(crc ^ byte) & 0xFF]);
    return crc;
}

} // namespace mpeg
