/*
 * Reads a tag's version and full length from its first ten bytes alone, or returns nothing when
 * they break a header rule.
 */
#include "analysis/tags/Id3v2Tag.h"

#include <algorithm>

namespace mpeg {

std::optional<Id3v2Header> parseId3v2Header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < Id3v2HeaderSize || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return std::nullopt;
    const int major = bytes[3];
    if (major < 2 || major > 4 || bytes[4] == 0xFF)
        return std::nullopt;
    constexpr std::size_t SizeAt = 6;
    const bool syncsafe = std::none_of(bytes.begin() + SizeAt, bytes.begin() + Id3v2HeaderSize,
                                       [](std::uint8_t byte) { return (byte & 0x80) != 0; });
    // A set top bit rules out 7-bit sizes; only version 3 may then fall back to 8 bits per byte.
    if (!syncsafe && major != 3)
        return std::nullopt;
    // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, a total of 267; 00 00 02 80 give 2 * 256 +
    // 128 = 640.
    const int bitsPerByte = syncsafe ? 7 : 8;
    std::int64_t size = 0;
    for (std::size_t i = SizeAt; i < Id3v2HeaderSize; ++i)
        size = size << bitsPerByte | bytes[i];
    constexpr std::uint8_t FooterFlag = 0x10;
    const bool footer = major == 4 && (bytes[5] & FooterFlag) != 0;
    return Id3v2Header{major,
                       static_cast<std::int64_t>(Id3v2HeaderSize) + size +
                           (footer ? static_cast<std::int64_t>(Id3v2HeaderSize) : 0),
                       syncsafe};
}

} // namespace mpeg
