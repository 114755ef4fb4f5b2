#pragma once

#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>

namespace mpeg {

// Adds up what a walk finds into a StreamInfo: the tags, the first frame, the frames and their
// bitrates, modes and CRCs, the info frame's tags, the sync losses (the first of them listed,
// all counted), what lies before the first and after the last frame as the walk places it, and
// at the end the durations and the bitrate mode.
class StreamSummary : public WalkListener {
public:
    explicit StreamSummary(StreamInfo& info)
        : info_(info) {}

    void range(const WalkRange& range) override;
    void frame(const WalkedFrame& frame) override;
    void syncLoss(const SyncLoss& loss) override;
    void end(std::int64_t audioEnd) override;

private:
    void finish();
    ChannelMode streamMode() const;

    StreamInfo& info_;
    std::int64_t bitrateSum_ = 0; // kbit/s, over the audio frames
    int firstBitrateIndex_ = -1;
    bool mixedBitrates_ = false;
    ChannelMode firstAudioMode_ = ChannelMode::Stereo;
    int firstLength_ = 0;        // of the first frame
    bool leadingTags_ = true;    // nothing but ID3v2 tags has come yet
    bool lossRunsToEnd_ = false; // the loss to come is the junk after the last frame
};

} // namespace mpeg
