#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

// The scale factor bands of Layer III: the 576 frequency lines of a granule fall into 22 bands in
// a long block and, in each of the three windows of a short block, 192 lines into 13 bands. Their
// widths depend on the sampling rate only (ISO/IEC 11172-3 table B.8, 13818-3 table B.2, and for
// MPEG 2.5 the extension's table). The main data needs them for the region bounds of big_values:
// region0 ends after region0_count + 1 long bands, region1 after region0_count + region1_count + 2.
namespace mpeg::layer3 {

inline constexpr int LongBands = 22, ShortBands = 13;
inline constexpr int GranuleLines = 576, ShortWindowLines = 192;

struct BandWidths {
    int samplingRate;                       // Hz
    std::array<int, LongBands> longBlock;   // lines per band, band 0 first
    std::array<int, ShortBands> shortBlock; // lines per band of one window
};

inline constexpr std::array<BandWidths, 9> BandTable{{
    // MPEG 1, 44.1 kHz
    {44100,
     {4, 4, 4, 4, 4, 4, 6, 6, 8, 8, 10, 12, 16, 20, 24, 28, 34, 42, 50, 54, 76, 158},
     {4, 4, 4, 4, 6, 8, 10, 12, 14, 18, 22, 30, 56}},
    // MPEG 1, 48 kHz
    {48000,
     {4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 10, 12, 16, 18, 22, 28, 34, 40, 46, 54, 54, 192},
     {4, 4, 4, 4, 6, 6, 10, 12, 14, 16, 20, 26, 66}},
    // MPEG 1, 32 kHz
    {32000,
     {4, 4, 4, 4, 4, 4, 6, 6, 8, 10, 12, 16, 20, 24, 30, 38, 46, 56, 68, 84, 102, 26},
     {4, 4, 4, 4, 6, 8, 12, 16, 20, 26, 34, 42, 12}},
    // MPEG 2, 22.05 kHz
    {22050,
     {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 6, 8, 10, 14, 18, 26, 32, 42, 18}},
    // MPEG 2, 24 kHz
    {24000,
     {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 18, 22, 26, 32, 38, 46, 54, 62, 70, 76, 36},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 32, 44, 12}},
    // MPEG 2, 16 kHz
    {16000,
     {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}},
    // MPEG 2.5, 11.025 kHz
    {11025,
     {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}},
    // MPEG 2.5, 12 kHz
    {12000,
     {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
     {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18}},
    // MPEG 2.5, 8 kHz
    {8000,
     {12, 12, 12, 12, 12, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 76, 90, 2, 2, 2, 2, 2},
     {8, 8, 8, 12, 16, 20, 24, 28, 36, 2, 2, 2, 26}},
}};

constexpr int sumOf(const auto& widths) {
    int sum = 0;
    for (const int width : widths)
        sum += width;
    return sum;
}

constexpr bool bandsCoverTheGranule() {
    return std::ranges::all_of(BandTable, [](const BandWidths& bands) {
        return sumOf(bands.longBlock) == GranuleLines && sumOf(bands.shortBlock) == ShortWindowLines;
    });
}
static_assert(bandsCoverTheGranule());
static_assert(BandTable[0].longBlock[21] == 158 && BandTable[1].shortBlock[12] == 66);
static_assert(BandTable[8].longBlock[17] == 2 && BandTable[8].shortBlock[0] == 8);

// The bands of a sampling rate; nothing for a rate no MPEG version has.
constexpr std::optional<BandWidths> bandsOf(int samplingRate) {
    for (const BandWidths& bands : BandTable)
        if (bands.samplingRate == samplingRate)
            return bands;
    return std::nullopt;
}

// The first line after `count` long bands (count 0 to 22).
constexpr int longBandEnd(const BandWidths& bands, int count) {
    int end = 0;
    for (int band = 0; band < count && band < LongBands; ++band)
        end += bands.longBlock[static_cast<std::size_t>(band)];
    return end;
}

// The first line after `count` short bands of all three windows.
constexpr int shortBandEnd(const BandWidths& bands, int count) {
    int end = 0;
    for (int band = 0; band < count && band < ShortBands; ++band)
        end += 3 * bands.shortBlock[static_cast<std::size_t>(band)];
    return end;
}
static_assert(longBandEnd(BandTable[0], 8) == 36 && longBandEnd(BandTable[3], 8) == 54);
static_assert(shortBandEnd(BandTable[0], 3) == 36 && shortBandEnd(BandTable[8], 3) == 72);

} // namespace mpeg::layer3
