#pragma once

#include "analysis/layer3/BitReservoir.h"
#include "analysis/walk/FrameRecord.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>
#include <optional>

namespace mpeg {

// Follows the Layer III bit reservoir through a walk and makes each frame's record, complete
// when it is handed on: the reservoir before the frame, and its unused bytes, which are known
// once the next frame's main_data_begin is. The reservoir's evidence, the frames whose
// main_data_begin reaches too far back, goes into the walk's StreamInfo.
//
// It is a step of the walk (StreamProbe.cpp) that hears each event before the listeners do, and
// hands the records it completes to `records` (the listeners, WalkListener::record) as
// WalkListener.h orders them: the records an event completes come before a sync loss, a
// truncated frame's range or the end, after a frame.
//
// At a sync loss a decoder skips the junk and keeps its reservoir: inserted junk leaves the main
// data of the frames before it usable, and the frames after it reach back into it as before. A
// cut (the frame before the loss lost its end, SyncLoss::cut) or another stream does not: the
// reservoir starts empty after it, and a frame that reaches back underflows.
class FrameRecorder {
public:
    // Without `records`, the reservoir alone is followed, for the check.
    FrameRecorder(StreamInfo& info, WalkListener* records);

    // The frame, the deep look's verdict in it.
    void frame(const WalkedFrame& frame);
    void range(const WalkRange& range);
    void syncLoss(const SyncLoss& loss);
    void end();

private:
    FrameRecord recordOf(const WalkedFrame& frame) const;
    // Adds the frame to the reservoir and notes an underflow.
    BitReservoir::Step follow(const WalkedFrame& frame, const Layer3SideInfo& side);
    // Hands on the frame that waits for its unused bytes, with `unused` of them.
    void flush(int unused);

    StreamInfo& info_;
    WalkListener* records_;
    BitReservoir reservoir_;
    std::int64_t count_ = 0; // records so far: the next one's number
    std::optional<FrameRecord> pending_;
    bool atStart_ = true;     // no Layer III audio frame has fit the reservoir yet
    bool followed_ = false;   // a Layer III audio frame has been followed through the reservoir
    bool streamEnds_ = false; // the loss to come runs to the end of the audio
};

} // namespace mpeg
