#pragma once

#include "analysis/tags/TrailingTags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mpeg {

// What a file is when it is recognisably not a bare MPEG audio stream.
struct FileFormat {
    // The name of another format ("RIFF/WAVE (PCM)", "Ogg Vorbis", "FLAC", "MP4 (brand M4A)",
    // "ELF", ...): the file holds no MPEG audio stream to walk.
    std::optional<std::string> other;
    // MPEG audio wrapped in a RIFF/WAVE file (format tag 0x0050 or 0x0055): the bytes of its data
    // chunk, [dataStart, dataEnd), to walk in place of the whole file.
    std::optional<std::int64_t> dataStart;
    std::int64_t dataEnd = 0;
};

// Recognises a file of `fileSize` bytes by the signature at `start` (0, or the end of the ID3v2
// tags that some programs put before anything): RIFF/WAVE and other RIFF forms, AIFF, Ogg,
// FLAC, MP4 and its kin (an `ftyp` box), AAC in ADTS frames, ELF, PNG, PDF, ZIP. Nothing for a
// file that starts otherwise, MPEG audio or junk. Every size the file gives is checked against
// `fileSize` before it is used; a RIFF file's chunks are looked at up to a bound.
FileFormat recognizeFormat(const ReadAt& readAt, std::int64_t fileSize, std::int64_t start = 0);

// One chunk of a RIFF file: its four-character id, where its header begins, and the bytes of its
// body that the file holds (the size it gives, less what lies past the end of the file).
struct RiffChunk {
    std::string id;
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

// The chunks of the RIFF file whose "RIFF" header stands at `start`, in file order, as many as the
// file holds up to a bound; nothing when no RIFF header stands there. Every size is checked
// against `fileSize`; a chunk that runs past the end ends the list.
std::vector<RiffChunk> riffChunks(const ReadAt& readAt, std::int64_t fileSize, std::int64_t start = 0);

} // namespace mpeg
