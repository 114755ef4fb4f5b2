#include "analysis/check/EncoderLowpass.h"

#include "analysis/layer3/Layer3Bands.h"
#include "analysis/layer3/Layer3Spectrum.h"

#include <algorithm>
#include <array>

namespace mpeg {

namespace {

// LAME 3.100's lowpass by bitrate, as its tag stores it for CBR encodes of stereo 44.1 kHz input
// (its printout gives the transition band around it: 128 kbit/s 16538-17071 Hz, 192 kbit/s
// 18671-19205 Hz, 320 kbit/s 20094-20627 Hz; below 112 kbit/s it resamples the input too).
struct LowpassRow {
    int kbits;
    // cppcheck-suppress unusedStructMember ; read through the row that find_if finds
    int hz;
};
constexpr std::array<LowpassRow, 17> LameLowpass{{
    {8, 2000},
    {16, 3700},
    {24, 3900},
    {32, 5500},
    {40, 7000},
    {48, 7500},
    {56, 10000},
    {64, 11000},
    {80, 13500},
    {96, 15100},
    {112, 15600},
    {128, 17000},
    {160, 17500},
    {192, 18600},
    {224, 19400},
    {256, 19700},
    {320, 20500},
}};
static_assert(std::is_sorted(LameLowpass.begin(), LameLowpass.end(),
                             [](const LowpassRow& a, const LowpassRow& b) { return a.kbits < b.kbits; }));

// The row of the first bitrate at or above `kbits`: a mean bitrate between two rows takes the
// higher lowpass.
int lowpassForBitrate(int kbits) {
    const auto row = std::find_if(LameLowpass.begin(), LameLowpass.end(),
                                  [kbits](const LowpassRow& entry) { return entry.kbits >= kbits; });
    return row == LameLowpass.end() ? LameLowpass.back().hz : row->hz;
}

} // namespace

std::string_view lowpassSourceText(EncoderLowpass::Source source) {
    return source == EncoderLowpass::Source::LameTag ? "lame-tag" : "bitrate";
}

std::optional<EncoderLowpass> encoderLowpass(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.firstFrame.layer != 3 || info.frames == 0)
        return std::nullopt;
    const int nyquist = info.firstFrame.samplingRate / 2;
    if (info.encoder && info.encoder->lowpassHz && *info.encoder->lowpassHz > 0)
        return EncoderLowpass{*info.encoder->lowpassHz, EncoderLowpass::Source::LameTag};
    if (info.bitrateMode == BitrateMode::FreeFormat || info.averageBitrate <= 0)
        return std::nullopt;
    const int kbits = info.mode == ChannelMode::Mono ? 2 * info.averageBitrate : info.averageBitrate;
    return EncoderLowpass{std::min(lowpassForBitrate(kbits), nyquist), EncoderLowpass::Source::Bitrate};
}

int codedCeilingHz(const StreamInfo& info, const EncoderLowpass& lowpass) {
    const int rate = info.firstFrame.samplingRate;
    int ceiling = std::min(lowpass.hz, rate / 2);
    if (info.firstFrame.version != MpegVersion::Mpeg1)
        if (const auto bands = layer3::bandsOf(rate))
            ceiling = std::min(ceiling, linesToHz(layer3::longBandEnd(*bands, layer3::LongBands - 1), rate));
    return ceiling;
}

} // namespace mpeg
