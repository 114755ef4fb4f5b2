#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mpeg {

// The 10-byte header of an ID3v2 tag:
//
//   "ID3"  major version (2, 3 or 4)  revision (not 0xFF)  flags  4 bytes syncsafe size
//
// The size counts the bytes after the header, 7 bits per byte (the top bit of each is 0, so
// that no false frame sync appears in it). ID3v2.4 may end in a 10-byte footer ("3DI"), which
// flag bit 4 announces and the size does not count. Some taggers write the size of an ID3v2.3
// tag as a plain 32-bit number, as ID3v2.3 sizes its frames; where a size byte's top bit is set
// it cannot be syncsafe, and it is read so (eyeD3 and mp3val read such tags whole).
struct Id3v2Header {
    int majorVersion = 0;       // 2, 3 or 4
    std::int64_t totalSize = 0; // header, body and footer: where the next thing begins
    bool syncsafe = true;       // false: an ID3v2.3 size read as a plain 32-bit number

    std::string type() const { return "ID3v2." + std::to_string(majorVersion); }
};

inline constexpr std::size_t Id3v2HeaderSize = 10;

// The ID3v2 tag header at the start of `bytes`, when they hold one (fewer than 10 bytes never
// do). Checks the identifier, the version, the syncsafe size bytes (or an ID3v2.3 size that
// cannot be syncsafe); not the size against any file, which is the caller's.
std::optional<Id3v2Header> parseId3v2Header(std::span<const std::uint8_t> bytes);

} // namespace mpeg
