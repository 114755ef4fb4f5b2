#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkOptions.h"

#include <cstdint>
#include <optional>

namespace mpeg {

class InputFile;

// What a walk of an open file found.
struct FileWalk {
    StreamInfo stream;
    std::optional<StreamCheck> check;
    std::optional<FileMap> map;
    // The four bytes at the first audio frame (after the info frame), read again; absent without
    // audio frames, or where they cannot be read any more.
    std::optional<HeaderBytes> firstAudioHeader;
};

// The steps every front end takes with one file, in this order, on one open file: a pipe hands
// out its bytes once, and a second open would find them gone.
//
// readFileHeader reads the four bytes at offset 0 (IoError::ReadPastEnd when there are fewer)
// and decodes them as the form does.
FrameHeader readFileHeader(InputFile& file, HeaderBytes& bytes);

// walkFile reads the file again from offset 0, which fails for a pipe with ESPIPE, walks it with
// the size it has (a block device's too; none for a character device), and judges and maps it
// as asked (WalkOptions::check, map). A stop request leaves the walk cut short: its results mean
// nothing then.
FileWalk walkFile(InputFile& file, const WalkOptions& options);

} // namespace mpeg
