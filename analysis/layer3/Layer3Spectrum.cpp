#include "analysis/layer3/Layer3Spectrum.h"

#include <algorithm>
#include <cmath>

namespace mpeg {

namespace {

using layer3::GranuleLines;
using layer3::LongBands;
using layer3::ShortBands;

// |value|^(8/3), the power of a quantised value, for the values most lines hold; larger ones
// (up to 8206 with linbits) are taken by std::pow.
constexpr int TabledValues = 256;
struct PowerTable {
    std::array<float, TabledValues> power{};
    PowerTable() {
        for (int value = 0; value < TabledValues; ++value)
            power[static_cast<std::size_t>(value)] = static_cast<float>(std::pow(value, 8.0 / 3.0));
    }
};
const PowerTable Powers;

float valuePower(std::uint16_t value) {
    if (value < TabledValues) [[likely]]
        return Powers.power[value];
    return static_cast<float>(std::pow(static_cast<double>(value), 8.0 / 3.0));
}

// The quantiser's step as a power: 2^(steps / 2), `steps` being half-steps of 3 dB. global_gain
// is 210 for a step of 1; each scale factor step lowers it by 2^(1/2) in amplitude (2^1 with
// scalefac_scale), each subblock_gain step by 2^2. Steps run from -210 - 8 * 7 - 4 * (15 + 3)
// (the lowest global_gain, subblock_gain and the largest scale factor with pre-emphasis) to 45.
constexpr int LowestStep = -340;
constexpr int HighestStep = 45;
constexpr std::size_t StepCount = HighestStep - LowestStep + 1;
struct StepTable {
    std::array<float, StepCount> power{};
    StepTable() {
        for (int steps = LowestStep; steps <= HighestStep; ++steps)
            power[static_cast<std::size_t>(steps - LowestStep)] = std::exp2(0.5f * static_cast<float>(steps));
    }
};
const StepTable Steps;

float stepPower(int steps) {
    return Steps.power[static_cast<std::size_t>(std::clamp(steps, LowestStep, HighestStep) - LowestStep)];
}

constexpr int GlobalGainUnity = 210;

int scalefactorSteps(const GranuleChannel& part, int scalefactor) {
    return (part.scalefacScale ? 4 : 2) * scalefactor;
}

// Lines 0 to `end` (at most 576) in long bands.
void addLongLines(GranulePower& power, std::span<const std::uint16_t> values, int end,
                  const GranuleChannel& part, const layer3::Scalefactors& scalefactors,
                  const layer3::BandWidths& bands) {
    int line = 0;
    const int count = std::min<int>(end, static_cast<int>(values.size()));
    for (int band = 0; band < LongBands && line < count; ++band) {
        const auto b = static_cast<std::size_t>(band);
        const int width = bands.longBlock[b];
        const int scalefactor = scalefactors.longBand[b] + (scalefactors.preflag ? layer3::Pretab[b] : 0);
        const float step = stepPower(part.globalGain - GlobalGainUnity - scalefactorSteps(part, scalefactor));
        const int bandEnd = std::min(line + width, count);
        for (; line < bandEnd; ++line)
            power.line[static_cast<std::size_t>(line)] +=
                valuePower(values[static_cast<std::size_t>(line)]) * step;
    }
}

// Short bands from `firstBand` on, their lines from value `position` on, each band's three
// windows one after another.
void addShortLines(GranulePower& power, std::span<const std::uint16_t> values, std::size_t position,
                   int firstBand, const GranuleChannel& part, const layer3::Scalefactors& scalefactors,
                   const layer3::BandWidths& bands) {
    int start = 0; // the band's first line of a window
    for (int band = 0; band < firstBand; ++band)
        start += bands.shortBlock[static_cast<std::size_t>(band)];
    for (int band = firstBand; band < ShortBands && position < values.size(); ++band) {
        const auto b = static_cast<std::size_t>(band);
        const int width = bands.shortBlock[b];
        for (std::size_t window = 0; window < 3 && position < values.size(); ++window) {
            const int steps = part.globalGain - GlobalGainUnity - 8 * part.subblockGain[window] -
                              scalefactorSteps(part, scalefactors.shortBand[b][window]);
            const float step = stepPower(steps) / 3.0f;
            for (int k = 0; k < width && position < values.size(); ++k, ++position) {
                const std::uint16_t value = values[position];
                if (value == 0)
                    continue;
                const float linePower = valuePower(value) * step;
                const std::size_t first = 3 * static_cast<std::size_t>(start + k);
                for (std::size_t i = first; i < first + 3; ++i)
                    power.line[i] += linePower;
            }
        }
        start += width;
    }
}

// 1 + the last value that is not 0, 0 for none.
int lastValueEnd(std::span<const std::uint16_t> values) {
    for (std::size_t end = values.size(); end > 0; --end)
        if (values[end - 1] != 0)
            return static_cast<int>(end);
    return 0;
}

} // namespace

int longGridLines(int values, const GranuleChannel& part, const layer3::BandWidths& bands) {
    if (!(part.windowSwitching && part.blockType == 2) || values <= 0)
        return std::clamp(values, 0, GranuleLines);
    constexpr int MixedLongLines = 36;
    int first = 0;    // the first short band of the values
    int position = 0; // the value where it begins
    if (part.mixedBlock) {
        if (values <= MixedLongLines)
            return values;
        first = 3;
        position = MixedLongLines;
    }
    int line = 0; // the band's first line of a window
    for (int band = 0; band < first; ++band)
        line += bands.shortBlock[static_cast<std::size_t>(band)];
    for (int band = first; band < ShortBands; ++band) {
        const int width = bands.shortBlock[static_cast<std::size_t>(band)];
        if (values <= position + 3 * width) {
            const int offset = values - 1 - position;
            const int last = offset >= width ? width - 1 : offset;
            return 3 * (line + last + 1);
        }
        position += 3 * width;
        line += width;
    }
    return GranuleLines;
}

void GranulePower::clear() {
    line.fill(0.0f);
    codedLines = 0;
    shortBlock = false;
}

void addRequantised(GranulePower& power, std::span<const std::uint16_t> values, const GranuleChannel& part,
                    const layer3::Scalefactors& scalefactors, const layer3::BandWidths& bands) {
    power.codedLines = std::max(power.codedLines, longGridLines(lastValueEnd(values), part, bands));
    if (part.windowSwitching && part.blockType == 2) {
        power.shortBlock = true;
        std::size_t position = 0;
        int firstShortBand = 0;
        if (part.mixedBlock) {
            // The two lowest subbands (36 lines) in long bands, the rest in short bands from the
            // fourth on.
            constexpr int MixedLongLines = 36;
            addLongLines(power, values, MixedLongLines, part, scalefactors, bands);
            position = MixedLongLines;
            firstShortBand = 3;
        }
        if (position < values.size())
            addShortLines(power, values, position, firstShortBand, part, scalefactors, bands);
    } else {
        addLongLines(power, values, GranuleLines, part, scalefactors, bands);
    }
}

} // namespace mpeg
