#pragma once

#include "analysis/io/RunReader.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>
#include <optional>

namespace mpeg {

class InputFile;

// Takes the CRC-16/ARC of the audio frames' bytes, as LAME and FFmpeg do for the music CRC of
// their tag, when the walk's info frame carries a LAME tag that gives one (its music length is
// not 0): the check compares the two where the tag's own CRC vouches for it (StreamInfo::musicCrc),
// a repair also where it does not yet. The encoders take it over every byte of every audio frame
// after the info frame; bytes between frames that the walk skips are not theirs, and a frame cut
// short at the end is not whole.
//
// The CRC of a short stream is taken from the walk's own bytes as the frames come; beyond that a
// RunReader reads the frames' bytes from the file a piece behind the walk, on a thread of the
// program's pool, and takes the CRC meanwhile, so that the check of a long file costs hardly more
// than the walk where a second processor is free.
class MusicCrc : public WalkListener {
public:
    MusicCrc(StreamInfo& info, InputFile& file)
        : info_(info)
        , file_(file) {}

    void frame(const WalkedFrame& frame) override;
    // Waits for the CRC of the last frames; a read that failed there fails here.
    void end(std::int64_t audioEnd) override;

private:
    StreamInfo& info_;
    InputFile& file_;
    std::uint16_t crc_ = 0;
    std::optional<RunReader> reader_; // while the CRC is wanted
};

} // namespace mpeg
