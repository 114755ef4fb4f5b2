#pragma once

#include "analysis/format/FrameCrc.h"
#include "analysis/layer3/Layer3MainData.h"
#include "analysis/walk/StreamInfo.h"

#include <cstdint>

namespace mpeg {

// One frame as the walk met it: a few bytes, so that a caller may keep millions.
struct FrameRecord {
    std::int64_t number = 0; // 0 for the first frame of the stream, the info frame when there is one
    std::int64_t offset = 0;
    int length = 0;  // bytes, header included
    int bitrate = 0; // kbit/s; a free-format frame's from its length
    ChannelMode mode = ChannelMode::Stereo;
    bool padding = false;
    bool info = false; // the Xing/Info/VBRI frame, which holds no audio
    CrcState crc = CrcState::None;

    // Layer III only (see BitReservoir.h); all 0 and `layer3` false in Layers I and II.
    bool layer3 = false;
    int mainDataBegin = 0; // bytes the frame's audio data begins before its own main data
    int mainDataBytes = 0; // bytes its granules use (part2_3_length)
    int reservoir = 0;     // bytes earlier frames left that main_data_begin can reach
    int unusedBytes = 0;   // its ancillary data and stuffing

    // With the frames looked inside (DeepCheck.h): whether the main data holds together, and for
    // a damaged frame the first granule and channel that does not.
    DamageState damaged = DamageState::NotChecked;
    FrameDamage damage{};
    // With the frames looked inside, for an intact Layer III frame: its coded bandwidth, the
    // upper edge of its highest line whose value is not 0, in Hz (WalkedFrame::codedHz); -1 else.
    int codedHz = -1;

    friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

} // namespace mpeg
