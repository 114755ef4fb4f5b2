#pragma once

#include "analysis/layer3/Layer3Bands.h"
#include "analysis/layer3/Layer3Granules.h"
#include "analysis/layer3/Layer3Scalefactors.h"

#include <array>
#include <cstdint>
#include <span>

namespace mpeg {

// The spectrum of one granule as its main data codes it: the requantised spectral lines, before
// the stereo processing, the alias reduction and the synthesis a decoder does after. A line's
// power is the square of its requantised value, |value|^(4/3) times the quantiser's step
// (global_gain, the scale factor and pre-emphasis of its band, scalefac_scale, a short window's
// subblock_gain), summed over the channels: in left/right and in mid/side coding alike that is
// the power of both output channels together (left² + right² = mid² + side² as the standard
// scales them); above the intensity-stereo bound the right channel takes its share of the left
// channel's lines, whose power stands for both within 3 dB.
//
// Lines are on the long-block grid, 576 of them, line k reaching up to (k + 1) * rate / 1152 Hz.
// A short block's three windows of 192 lines each are a third of the granule long each and have
// their own grid: window line j spans long lines 3j to 3j + 2, and each of those gets a third of
// the three windows' power together, so that the granule's power stays what its lines hold.
struct GranulePower {
    std::array<float, layer3::GranuleLines> line{};
    // 1 + the highest line whose quantised value is not 0, on the long-block grid: the granule's
    // coded bandwidth in lines. 0 for a granule that codes nothing.
    int codedLines = 0;
    bool shortBlock = false; // some channel codes short blocks

    void clear();
};

// The granules of one frame: two in MPEG 1, one in MPEG 2 and 2.5; none when the frame's main
// data was not read whole.
struct FrameSpectrum {
    int granules = 0;
    int samplingRate = 0; // Hz
    int weight = 1;       // the frames it stands for, where only a sample of frames is read
    std::array<GranulePower, 2> granule;
};

// Adds the power of one granule and channel's lines: `values` the magnitudes of its quantised
// lines in the order the main data codes them (the lines after them are 0).
void addRequantised(GranulePower& power, std::span<const std::uint16_t> values, const GranuleChannel& part,
                    const layer3::Scalefactors& scalefactors, const layer3::BandWidths& bands);

// The first `values` quantised values of a granule and channel in the order its main data codes
// them, as lines of the long-block grid: the same number in long blocks; in short blocks, whose
// values run band by band and in each band window by window, the lines up to the end of the last
// value's line (its whole band where it lies in the second or third window).
int longGridLines(int values, const GranuleChannel& part, const layer3::BandWidths& bands);

// The upper edge of `lines` lines of the long-block grid at `samplingRate`, in Hz.
constexpr int linesToHz(int lines, int samplingRate) {
    return static_cast<int>((static_cast<std::int64_t>(lines) * samplingRate + layer3::GranuleLines) /
                            (std::int64_t{2} * layer3::GranuleLines));
}
static_assert(linesToHz(418, 44100) == 16002 && linesToHz(576, 48000) == 24000);

} // namespace mpeg
