#pragma once

#include "analysis/tags/TrailingTags.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace mpeg {

// A tag found inside bytes that are neither tag nor frame to the walk: where it begins and what
// it is ("ID3v2", "APEv2", "Lyrics3", "ID3v1").
struct TagInBytes {
    std::int64_t offset = 0;
    std::string_view kind;

    friend bool operator==(const TagInBytes&, const TagInBytes&) = default;
};

// The first tag that the `length` bytes from `offset` hold, read through `readAt`: an ID3v1 tag
// that ends them, else the first ID3v2 header (one that parses as a header), APE tag signature
// ("APETAGEX") or Lyrics3 signature ("LYRICSBEGIN") among them. Read a piece at a time, so that
// memory stays flat whatever their length.
std::optional<TagInBytes> findTagIn(const ReadAt& readAt, std::int64_t offset, std::int64_t length);

} // namespace mpeg
