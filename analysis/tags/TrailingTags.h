#pragma once

#include "analysis/tags/TagInfo.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mpeg {

// Reads up to `count` bytes at `offset` into `destination`; returns how many arrived (fewer only
// where the file ends).
using ReadAt = std::function<std::size_t(std::int64_t offset, std::uint8_t* destination, std::size_t count)>;

struct TrailingTags {
    std::vector<TagInfo> tags; // in file order
    std::int64_t audioEnd = 0; // where the first of them begins; the file's size when there is none
};

// The tags that players append to a file of `fileSize` bytes, found from its end backwards:
// ID3v1 (128 bytes from "TAG"; ID3v1.1 when byte 125 is 0 and byte 126 a track number),
// Lyrics3v2 ("LYRICSBEGIN" ... 6-digit size "LYRICS200"), APEv1/APEv2 (32-byte footer
// "APETAGEX", with the header before the items when flagged; a footer without a header counts
// only where the item count fits its size; with one, the tag runs from the header, found where
// the size says or else by its own signature, to the footer) and an ID3v2.4 tag with its footer
// ("3DI"). They may stand in any order behind the audio, each once.
//
// Nothing before `audioStart` is taken for a tag: a size that reaches further back, or past the
// start of the file, means the bytes are not a tag. Reads only the few bytes each check needs.
TrailingTags findTrailingTags(const ReadAt& readAt, std::int64_t fileSize, std::int64_t audioStart = 0);

} // namespace mpeg
