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
class SpectrumListener;

class DeepCheck : public WalkListener {
public:
    // `spectra`, when given, hears the requantised spectrum of every `stride`-th frame (by its
    // number): reading the codes for their values and requantising them takes as long again as
    // the check, and a long-term spectrum needs no more than a sample of the granules.
    explicit DeepCheck(StreamInfo& info, SpectrumListener* spectra = nullptr, int stride = 1);

    void frame(const WalkedFrame& frame) override;
    void syncLoss(const SyncLoss& loss) override;

    // What the frame last heard of, at `offset`, was found to be: a listener after this one
    // (the frame records) reads it for the same frame.
    struct FrameVerdict {
        std::int64_t offset = -1;
        DamageState state = DamageState::NotChecked;
        FrameDamage damage{};
        // For an intact frame: the upper edge of its highest coded line over its granules, in Hz
        // (0 for a frame that codes nothing); -1 else.
        int codedHz = -1;
    };
    const FrameVerdict& last() const { return last_; }

private:
    StreamInfo& info_;
    MainDataCheck check_;
    SpectrumListener* spectra_;
    int stride_;
    FrameSpectrum spectrum_;
    FrameVerdict last_;
    std::int64_t frames_ = 0; // frames so far, the info frame included: the next one's number
};

} // namespace mpeg
