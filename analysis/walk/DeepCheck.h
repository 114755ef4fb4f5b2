#pragma once

#include "analysis/layer3/Layer3MainData.h"
#include "analysis/layer3/Layer3Spectrum.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>

namespace mpeg {

// Looks inside the frames of a walk (mpegheader-cli --deep): the main data of every Layer III
// audio frame decoded as far as its scale factors and Huffman codes (MainDataCheck), without
// dequantising anything. A frame whose data cannot be read as its side information says is
// damaged: the walk's StreamInfo counts them and describes the first.
//
// The main data runs on through the frames as the bit reservoir does: inserted junk between
// frames leaves it as it was; a cut frame or another stream begins it anew, and the frames that
// reach back into what went with the cut are not judged (the reservoir's check tells of them).
// The info frame's main data holds its tags, no audio: it is not decoded, and no frame may reach
// into it.
//
// It is a step of the walk before its listeners (StreamProbe.cpp), not one of them: each frame
// carries its verdict to every listener (WalkedFrame::damaged), the frame records among them.
class DeepCheck {
public:
    // With a `spectrumStride` of N, every N-th frame (by its number) is read for its values too,
    // and carries its requantised spectrum to the listeners (WalkedFrame::spectrum): that takes
    // as long again as the check, and a long-term spectrum needs no more than a sample of the
    // frames. 0 reads none for their values.
    // With `codedBandwidth`, every intact frame carries its coded bandwidth (WalkedFrame::codedHz),
    // for which its count1 codes are read; without, only the frames read for their values. With a
    // `sample` of frames, the stride doubles each time that many frames were read at it (up to
    // one frame in 1024): a long stream needs no more of them.
    explicit DeepCheck(StreamInfo& info, int spectrumStride = 0, bool codedBandwidth = true, int sample = 0);

    // For a picture of the spectra: every frame of the first 8192, every second of the next
    // 16384, ...: a few tens of thousands of frames of a ten-hour stream, still hundreds for each
    // column of a picture a thousand pixels wide.
    static constexpr int PictureSample = 8192;

    // Judges the frame's main data and puts the verdict into it.
    void judge(WalkedFrame& frame);
    void syncLoss(const SyncLoss& loss);

private:
    StreamInfo& info_;
    MainDataCheck check_;
    int stride_;
    bool codedBandwidth_;
    int sample_;
    int sampledAtStride_ = 0;
    FrameSpectrum spectrum_;
    std::int64_t frames_ = 0; // frames so far, the info frame included: the next one's number
};

} // namespace mpeg
