#pragma once

#include "analysis/layer3/Layer3Spectrum.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkListener.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mpeg {

// Measures the audio's bandwidth from the requantised spectra the deep look puts into the frames
// (WalkedFrame::spectrum): the
// frequency below which the loud granules of the stream code their content, and whether the
// spectrum stops there at a sharp edge. At the end of the walk the figures go into the walk's
// StreamInfo (AudioBandwidth); the check judges them (band-limited-source).
//
// The statistic is taken over the loud granules only, those within 15 dB of the 90th percentile
// of the granules' power: quiet passages code fewer lines (their high bands fall under the
// quantiser's step) and would pull any figure down, and the silence at the ends codes nothing.
// Over them the power of each group of 8 lines is averaged, and how many of its lines are coded
// at all. The rounding noise of an earlier decode that an encoder codes above the edge (in some
// granules up to 20 kHz, at the 16-bit floor) then stands 30 dB and more below the music, where
// a single granule's highest coded line would take it for content.
//
// On that long-term spectrum the edge is where a plateau of content (within 50 dB of the loudest
// kHz, within 20 dB of the median level above 2 kHz, with at least 1 line in 20 coded) is
// followed, after at most 1 kHz of transition, by nothing within 30 dB of it, and the plateau's
// last kHz lies no more than 5 dB under the two kHz before it. A first encoder's lowpass or a
// brick-wall filter makes such an edge; naturally dull material (soft piano, strings, a bass
// line, speech) rolls off into its last coded line at 5 to 20 dB per kHz and makes none. Without
// an edge the bandwidth is where the content falls 60 dB under the loudest kHz.
//
// Memory is the same for any length of stream: the sums are kept per 2 dB of granule power. One
// frame in Stride is measured (DeepCheck's stride): the figures are those of a sample, and the
// loud granules' playing time is their share of the sample times the stream's. Any other sample
// (every frame, for a spectrogram) measures the same.
class BandwidthMeter : public WalkListener {
public:
    explicit BandwidthMeter(StreamInfo& info);

    // One frame in this many is measured at first, and the stride doubles after each this many
    // frames measured (DeepCheck): the loud granules' long-term spectrum is the same for a sample
    // of them, each measured granule weighted by the frames it stands for.
    static constexpr int Stride = 8;
    static constexpr int SampledFrames = 512;

    void frame(const WalkedFrame& frame) override;
    void end(std::int64_t audioEnd) override;

    // The figures of what was heard so far; nothing when no granule coded anything.
    std::optional<AudioBandwidth> measure() const;

    static constexpr int LinesPerGroup = 8;
    static constexpr int Groups = 576 / LinesPerGroup;

private:
    void addGranule(const GranulePower& granule, int weight);

    // The sums of the granules whose power falls into one 2 dB step.
    struct Level {
        std::int64_t granules = 0;                // weighted
        std::array<double, Groups> power{};       // summed over the granules, weighted
        std::array<std::int64_t, Groups> coded{}; // lines that are not 0, weighted
    };

    StreamInfo& info_;
    std::vector<Level> levels_;
    std::int64_t granules_ = 0;       // measured, with anything coded
    std::int64_t sampled_ = 0;        // in the frames measured, coded or not
    std::int64_t streamGranules_ = 0; // of all audio frames
    int samplingRate_ = 0;
};

} // namespace mpeg
