#pragma once

#include <cstdint>
#include <string>

namespace mpeg {

// A tag before, between or after the audio frames.
struct TagInfo {
    std::string type;        // "ID3v2.2", "ID3v2.3", "ID3v2.4", "ID3v1", "ID3v1.1", "APEv1", "APEv2",
                             // "Lyrics3v2"
    std::int64_t offset = 0; // of its first byte in the file
    std::int64_t size = 0;   // bytes, header and footer included

    friend bool operator==(const TagInfo&, const TagInfo&) = default;
};

} // namespace mpeg
