#pragma once

#include "analysis/walk/StreamInfo.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace mpeg {

class FileMap;
class InputFile;
class StreamObserver;
class WalkListener;

// What a walk is asked for besides the summary it returns; what no one asks for is not computed.
struct WalkRequest {
    // Every frame's record, complete, in file order (StreamObserver.h). Records need the bit
    // reservoir, which is then followed.
    StreamObserver* frames = nullptr;
    // Follow the Layer III bit reservoir: the StreamInfo's reservoir underflows and mid-stream
    // start. The check judges them; the details alone do not need them.
    bool reservoir = false;
    // The map of the file (FileMap.h).
    FileMap* map = nullptr;
    // Look inside the Layer III frames' main data (DeepCheck.h).
    bool deep = false;
    // One more listener of the walk's events (WalkListener.h), for what the others do not make.
    WalkListener* listener = nullptr;
    // Take the audio frames' CRC-16/ARC where the LAME tag gives a music CRC (MusicCrc.h).
    bool musicCrc = false;
    // The SHA-256 of the audio frames (AudioDigest.h).
    bool digest = false;
};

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
StreamInfo walkStream(InputFile& file, std::int64_t size, const std::stop_token& stop,
                      const WalkRequest& request);

// The whole walk of the named file, the bit reservoir followed; `observer` hears of every frame.
StreamInfo probeStream(const std::string& fileName, const std::stop_token& stop = {},
                       StreamObserver* observer = nullptr);

// The same over a file that is open already, as walkStream.
StreamInfo probeStream(InputFile& file, std::int64_t size, const std::stop_token& stop = {},
                       StreamObserver* observer = nullptr);

} // namespace mpeg
