#pragma once

#include "analysis/layer3/BitReservoir.h"
#include "analysis/walk/DeepCheck.h"
#include "analysis/walk/StreamObserver.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>
#include <optional>

namespace mpeg {

// Follows the Layer III bit reservoir through a walk and makes each frame's record, complete
// when it is handed on: the reservoir before the frame, and its unused bytes, which are known
// once the next frame's main_data_begin is. Records, sync losses and the cut last frame reach
// the observer, when there is one, in file order. The reservoir's evidence, the frames whose
// main_data_begin reaches too far back, goes into the walk's StreamInfo.
//
// At a sync loss a decoder skips the junk and keeps its reservoir: inserted junk leaves the main
// data of the frames before it usable, and the frames after it reach back into it as before. A
// cut (the frame before the loss lost its end, SyncLoss::cut) or another stream does not: the
// reservoir starts empty after it, and a frame that reaches back underflows.
class FrameRecorder : public WalkListener {
public:
    // `deep`, when the frames are looked inside, hears of each frame before this recorder does:
    // its verdict goes into the frame's record.
    FrameRecorder(StreamObserver* observer, StreamInfo& info, const DeepCheck* deep = nullptr);

    void range(const WalkRange& range) override;
    void frame(const WalkedFrame& frame) override;
    void syncLoss(const SyncLoss& loss) override;
    void progress(std::int64_t offset, std::int64_t end) override;
    void end(std::int64_t audioEnd) override;

private:
    FrameRecord recordOf(const WalkedFrame& frame) const;
    // Adds the frame to the reservoir and notes an underflow.
    BitReservoir::Step follow(const WalkedFrame& frame, const Layer3SideInfo& side);
    void handOn(const FrameRecord& record);
    // Hands on the frame that waits for its unused bytes, with `unused` of them, and a loss that
    // waits behind it.
    void flush(int unused);

    StreamObserver* observer_;
    StreamInfo& info_;
    const DeepCheck* deep_;
    BitReservoir reservoir_;
    std::int64_t records_ = 0;
    std::optional<FrameRecord> pending_;
    std::optional<SyncLoss> pendingLoss_;
    bool atStart_ = true;  // no Layer III audio frame has fit the reservoir yet
    bool followed_ = false; // a Layer III audio frame has been followed through the reservoir
};

} // namespace mpeg
