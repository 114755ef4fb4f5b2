#pragma once

#include "analysis/StreamInfo.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace mpeg {

class InputFile;
class StreamObserver;

// Walks the named file once from start to end: the ID3v2 tags at its start, the first frame
// that the frames after it confirm, every frame after that (counting them, their bitrates and
// CRCs, and noting where the chain breaks and whether the last frame is cut short), the
// Xing/Info/VBRI and LAME tags in the first frame, and the tags at the end of the file.
//
// Every size that the file states (a tag's length, a frame count) is checked against the file's
// real size before it is used. A file that shrinks while it is read ends the walk where its data
// ends. File failures throw IoError. A stop request ends the walk early with what it found so
// far, also while a pipe whose writer has sent nothing yet keeps it waiting.
//
// A file of another format (RIFF/WAVE PCM, Ogg, FLAC, MP4, ...) is not walked: it has no frames,
// and StreamInfo::otherFormat names it. MPEG audio in a RIFF/WAVE file is walked inside the file's
// data chunk. An `observer` hears of every frame as the walk goes (StreamObserver.h).
StreamInfo probeStream(const std::string& fileName, const std::stop_token& stop = {},
                       StreamObserver* observer = nullptr);

// The same walk over a file that is open already, read from its position on, which must be
// offset 0. `size` is the file's size, 0 when it has none (a pipe, a character device): the walk
// then ends where the data ends and looks for no tags at the end. The file stays open.
StreamInfo probeStream(InputFile& file, std::int64_t size, const std::stop_token& stop = {},
                       StreamObserver* observer = nullptr);

} // namespace mpeg
