#pragma once

#include "analysis/StreamInfo.h"
#include "analysis/WalkListener.h"

#include <cstdint>

namespace mpeg {

// Takes the CRC-16/ARC of the audio frames' bytes, as LAME and FFmpeg do for the music CRC of
// their tag, when the walk's info frame carries a LAME tag that gives one (its music length is
// not 0): the check compares the two where the tag's own CRC vouches for it (StreamInfo::musicCrc),
// a repair also where it does not yet. The encoders
// take it over every byte of every audio frame after the info frame; bytes between frames that
// the walk skips are not theirs, and a frame cut short at the end is not whole.
class MusicCrc : public WalkListener {
public:
    explicit MusicCrc(StreamInfo& info)
        : info_(info) {}

    void frame(const WalkedFrame& frame) override;
    void end(std::int64_t audioEnd) override;

private:
    StreamInfo& info_;
    bool wanted_ = false;
    std::uint16_t crc_ = 0;
};

} // namespace mpeg
