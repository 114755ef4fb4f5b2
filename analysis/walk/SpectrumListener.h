#pragma once

#include "analysis/layer3/Layer3Spectrum.h"

#include <cstdint>

namespace mpeg {

// Hears the requantised spectrum of every Layer III audio frame whose main data the deep look
// read whole (DeepCheck.h), in file order: the measured bandwidth and the spectrogram are made
// from it. `frame` is the frame's number in the stream (the info frame, when there is one, is 0),
// `spectrum` valid during the call only.
class SpectrumListener {
public:
    virtual ~SpectrumListener() = default;

    virtual void spectrum(std::int64_t frame, const FrameSpectrum& spectrum) = 0;
};

} // namespace mpeg
