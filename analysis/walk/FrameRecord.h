#pragma once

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

    friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

// What a caller of the walk hears while it goes, besides the summary it returns: every frame's
// record, complete (a Layer III frame's unused bytes are known once the next frame's
// main_data_begin is, and its record waits for it), the sync losses and the cut last frame, all
// in file order.
class StreamObserver {
public:
    virtual ~StreamObserver() = default;

    // Every frame of the stream, the info frame included; frames that a sync loss skips are not.
    virtual void frame(const FrameRecord& record) = 0;
    // Where the chain broke, as StreamInfo::syncLosses lists it.
    virtual void syncLoss(const SyncLoss& /*loss*/) {}
    // The last frame, cut short at the end of the audio, at `offset`.
    virtual void truncatedFrame(std::int64_t /*offset*/) {}
    // How far the walk has come: `offset` of `end` bytes (the end of the audio), now and then.
    virtual void progress(std::int64_t /*offset*/, std::int64_t /*end*/) {}
};

} // namespace mpeg
