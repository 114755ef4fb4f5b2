#pragma once

#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkOptions.h"

#include <cstdint>
#include <string>

namespace mpeg {

class InputFile;

// Walks a file that is open already, read from its position on, which must be offset 0: the
// ID3v2 tags at its start, the first frame that the frames after it confirm, every frame after
// that (counting them, their bitrates and CRCs, and noting where the chain breaks and whether the
// last frame is cut short), the Xing/Info/VBRI and LAME tags in the first frame, and the tags at
// the end of the file. `size` is the file's size, 0 when it has none (a pipe, a character device):
// the walk then ends where the data ends and looks for no tags at the end. The file stays open.
//
// Every size that the file states (a tag's length, a frame count) is checked against the file's
// real size before it is used. A file that turns out shorter than `size` (it shrank while it was
// read) throws IoError::ReadPastEnd; other file failures throw IoError too. A stop request ends
// the walk early with what it found so far, also while a pipe whose writer has sent nothing yet
// keeps it waiting.
//
// A file of another format (RIFF/WAVE PCM, Ogg, FLAC, MP4, ...) is not walked: it has no frames,
// and StreamInfo::otherFormat names it. MPEG audio in a RIFF/WAVE file is walked inside the file's
// data chunk.
//
// The listeners hear of the walk as WalkListener.h says; `options.map`, `mapRanges` and
// `firstAudioHeader` are walkFile's (check/FileAnalysis.h), which makes the map one of them.
StreamInfo walkStream(InputFile& file, std::int64_t size, const WalkOptions& options);

// The whole walk of the named file, the bit reservoir followed besides what `options` ask.
StreamInfo probeStream(const std::string& fileName, const WalkOptions& options = {});

// The same over a file that is open already, as walkStream.
StreamInfo probeStream(InputFile& file, std::int64_t size, WalkOptions options = {});

} // namespace mpeg
