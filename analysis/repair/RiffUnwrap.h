#pragma once

#include "analysis/tags/TrailingTags.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/wording/Sentence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mpeg {

// What becomes of a RIFF/WAVE file's chunks around its MPEG audio.
struct RiffUnwrap {
    // The chunks go and the data chunk's frames become a bare stream; else `kept` says why not.
    bool unwrap = false;
    std::optional<Sentence> kept;
    // The ID3v2 tag of an "id3 " chunk, which goes in front of the bare stream.
    std::optional<MapRange> tag;
    // The bytes the unwrapping concerns: from the first chunk's header to the data chunk's audio.
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

// A RIFF/WAVE file becomes the bare stream of its data chunk when it holds nothing else that a
// bare stream would lose: its chunks are "fmt ", "fact", "data" and at most one "id3 " chunk,
// whose ID3v2 tag goes before the stream. Nothing for a file that is not RIFF/WAVE.
std::optional<RiffUnwrap> decideRiffUnwrap(const StreamInfo& info, const std::vector<MapRange>& ranges,
                                           const ReadAt& readAt);

} // namespace mpeg
