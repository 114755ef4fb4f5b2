#include "analysis/layer3/Layer3MainData.h"

#include "analysis/layer3/Layer3Bands.h"
#include "analysis/layer3/Layer3Huffman.h"
#include "analysis/layer3/Layer3HuffmanTables.h"

#include <algorithm>
#include <array>
#include <optional>

namespace mpeg {

namespace {

using layer3::BandWidths;
using layer3::GranuleLines;

// main_data_begin has 9 bits in MPEG 1: the farthest any frame reaches back.
constexpr std::size_t MaxReach = 511;
constexpr int MaxBigValues = GranuleLines / 2;

// MPEG 1 scale factors: scalefac_compress (4 bits) gives slen1, the bits of each scale factor of
// bands 0 to 10, and slen2, those of bands 11 to 20 (long blocks) or of the short bands 6 to 11.
constexpr std::array<int, 16> Slen1{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr std::array<int, 16> Slen2{0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
// The long-block bands in each of the four scfsi groups (0 to 5, 6 to 10, 11 to 15, 16 to 20).
constexpr std::array<int, 4> ScfsiGroupBands{6, 5, 5, 5};
static_assert(Slen1[14] == 4 && Slen2[14] == 2 && Slen1[4] == 3 && Slen2[4] == 0);

// MPEG 2 and 2.5 scale factors: four groups of bands, the number of scale factors in each
// (nr_of_sfb) by how scalefac_compress was split (six ways, the last three for the right channel
// of intensity stereo) and by block: long, short (bands of all three windows), mixed.
constexpr std::array<std::array<std::array<int, 4>, 3>, 6> ScalefactorCounts{{
    {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}}},
    {{{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}}},
    {{{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}},
    {{{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}}},
    {{{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}}},
    {{{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}},
}};
static_assert(ScalefactorCounts[0][0][0] + ScalefactorCounts[0][0][1] + ScalefactorCounts[0][0][2] +
                  ScalefactorCounts[0][0][3] ==
              21);
static_assert(ScalefactorCounts[2][1][0] == 18 && ScalefactorCounts[5][2][1] == 18);

bool shortBlocks(const GranuleChannel& part) {
    return part.windowSwitching && part.blockType == 2;
}

int mpeg1ScalefactorBits(const Layer3Granules& info, int granule, int channel) {
    const GranuleChannel& part = info.part(granule, channel);
    const auto index = static_cast<std::size_t>(part.scalefacCompress & 15);
    const int slen1 = Slen1[index];
    const int slen2 = Slen2[index];
    if (shortBlocks(part))
        // Short bands 0 to 5 and 6 to 11, three windows each; mixed blocks code long bands 0 to 7
        // in place of short bands 0 to 2.
        return part.mixedBlock ? 17 * slen1 + 18 * slen2 : 18 * slen1 + 18 * slen2;
    int bits = 0;
    for (std::size_t group = 0; group < ScfsiGroupBands.size(); ++group) {
        if (granule == 1 && info.scfsi[static_cast<std::size_t>(channel)][group])
            continue; // taken over from the first granule
        bits += ScfsiGroupBands[group] * (group < 2 ? slen1 : slen2);
    }
    return bits;
}

int lowRateScalefactorBits(const GranuleChannel& part, bool intensityRight) {
    int compress = part.scalefacCompress;
    std::array<int, 4> slen{};
    std::size_t split = 0;
    if (!intensityRight) {
        if (compress < 400) {
            slen = {(compress >> 4) / 5, (compress >> 4) % 5, (compress & 15) >> 2, compress & 3};
        } else if (compress < 500) {
            compress -= 400;
            slen = {(compress >> 2) / 5, (compress >> 2) % 5, compress & 3, 0};
            split = 1;
        } else {
            compress -= 500;
            slen = {compress / 3, compress % 3, 0, 0};
            split = 2;
        }
    } else {
        compress >>= 1; // the lowest bit is intensity_scale
        if (compress < 180) {
            slen = {compress / 36, compress % 36 / 6, compress % 36 % 6, 0};
            split = 3;
        } else if (compress < 244) {
            compress -= 180;
            slen = {compress % 64 >> 4, compress % 16 >> 2, compress % 4, 0};
            split = 4;
        } else {
            compress -= 244;
            slen = {compress / 3, compress % 3, 0, 0};
            split = 5;
        }
    }
    const std::size_t block = !shortBlocks(part) ? 0 : part.mixedBlock ? 2 : 1;
    int bits = 0;
    for (std::size_t group = 0; group < slen.size(); ++group)
        bits += ScalefactorCounts[split][block][group] * slen[group];
    return bits;
}

// Where regions 0 and 1 end, in lines, or nothing when the side information names a band beyond
// the last.
std::optional<std::array<int, 2>> regionEnds(const GranuleChannel& part, const BandWidths& bands) {
    if (part.windowSwitching) {
        // Region 0 is fixed: 8 long bands, or 3 short bands of three windows for short blocks
        // (36 lines in MPEG 1, 54 or 36 in MPEG 2, 108 or 72 at 8 kHz); region 1 is the rest.
        const int end0 = part.blockType == 2 ? layer3::shortBandEnd(bands, 3) : layer3::longBandEnd(bands, 8);
        return std::array<int, 2>{end0, GranuleLines};
    }
    const int bands0 = part.region0Count + 1;
    const int bands01 = part.region0Count + part.region1Count + 2;
    if (bands01 > layer3::LongBands)
        return std::nullopt;
    return std::array<int, 2>{layer3::longBandEnd(bands, bands0), layer3::longBandEnd(bands, bands01)};
}

// The bits of one granule and channel's main data: [position, limit) of `data`.
struct GranuleBits {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
    std::size_t limit = 0;
};

// The pairs of each region: region 0 holds the pairs whose lines start before ends[0], region 1
// those before ends[1], region 2 the rest of big_values.
std::optional<MainDataFault> decodeBigValues(GranuleBits& bits, const GranuleChannel& part,
                                             const std::array<int, 2>& ends) {
    const std::array<int, 3> pairEnds{std::min(part.bigValues, (ends[0] + 1) / 2),
                                      std::min(part.bigValues, (ends[1] + 1) / 2), part.bigValues};
    int first = 0;
    for (std::size_t region = 0; region < pairEnds.size(); ++region) {
        const int pairs = pairEnds[region] - first;
        if (pairs <= 0)
            continue;
        first = pairEnds[region];
        const int table = part.tableSelect[region];
        if (!layer3::PairTables[static_cast<std::size_t>(table)].exists)
            return MainDataFault::ForbiddenTable;
        const std::optional<std::size_t> end =
            layer3::skipPairs(bits.data, bits.position, bits.limit, table, pairs);
        if (!end)
            return MainDataFault::BigValuesPastEnd;
        bits.position = *end;
    }
    return std::nullopt;
}

// One granule and channel, `bits` its part2_3_length.
std::optional<MainDataFault> decodeGranuleChannel(GranuleBits bits, const Layer3Granules& info, int granule,
                                                  int channel, const FrameShape& shape,
                                                  const BandWidths& bands) {
    const GranuleChannel& part = info.part(granule, channel);
    if (part.bigValues > MaxBigValues)
        return MainDataFault::BigValuesOverflow;
    if (part.windowSwitching && part.blockType == 0)
        return MainDataFault::ForbiddenBlockType;
    const std::optional<std::array<int, 2>> ends = regionEnds(part, bands);
    if (!ends)
        return MainDataFault::RegionPastEnd;
    const bool intensityRight =
        shape.mode == JointStereoMode && (shape.modeExtension & 1) != 0 && channel == 1;
    const auto scalefactorBits = static_cast<std::size_t>(shape.version == MpegVersion::Mpeg1
                                                              ? mpeg1ScalefactorBits(info, granule, channel)
                                                              : lowRateScalefactorBits(part, intensityRight));
    if (scalefactorBits > bits.limit - bits.position)
        return MainDataFault::ScalefactorsPastEnd;
    bits.position += scalefactorBits;
    // The count1 quadruples after the pairs are not read: no way they end is damage. Every bit
    // pattern begins a quadruple of either table, and they run until part2_3_length is used up,
    // which they end on, or cross, or leave unused once they reach the granule's last line (the
    // stuffing encoders write there). Encoders write the crossing ending too: libshine, iTunes and
    // BladeEnc end part2_3_length of some granules inside the last quadruple's code or signs, and
    // decoders drop that quadruple.
    return decodeBigValues(bits, part, *ends);
}

// The frame's own main data: its bytes after header, CRC and side information, up to its length.
std::span<const std::uint8_t> ownMainData(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    const std::size_t start =
        HeaderSize + (shape.crc ? 2 : 0) + static_cast<std::size_t>(sideInfoSize(shape));
    std::size_t end = std::min<std::size_t>(frame.size(), LongestFrameBytes);
    if (shape.length > 0)
        end = std::min(end, static_cast<std::size_t>(shape.length));
    return end > start ? frame.subspan(start, end - start) : std::span<const std::uint8_t>{};
}

// Every granule and channel of a frame whose main data, from main_data_begin on, is `data`.
MainDataCheck::Verdict checkGranules(std::span<const std::uint8_t> data, const Layer3Granules& info,
                                     const FrameShape& shape, const BandWidths& bands) {
    std::size_t start = 0;
    for (int granule = 0; granule < info.granules; ++granule)
        for (int channel = 0; channel < info.channels; ++channel) {
            const auto end = start + static_cast<std::size_t>(info.part(granule, channel).part23Length);
            const std::optional<MainDataFault> fault =
                end > data.size() * 8
                    ? MainDataFault::MainDataPastFrame
                    : decodeGranuleChannel({data, start, end}, info, granule, channel, shape, bands);
            if (fault)
                return {MainDataCheck::Outcome::Damaged, {granule, channel, *fault}};
            start = end;
        }
    return {MainDataCheck::Outcome::Ok, {}};
}

} // namespace

namespace {

// What failed, in both languages, in the order of MainDataFault.
constexpr std::array<Wording, 7> FaultWordings{{
    {"big_values codes more than 576 lines", "big_values beschreibt mehr als 576 Linien"},
    {"window switching with block type 0", "Fensterumschaltung mit Blocktyp 0"},
    {"the regions end beyond the last scale factor band",
     "die Regionen enden hinter dem letzten Skalenfaktorband"},
    {"a region is coded with Huffman table 4 or 14, which do not exist",
     "eine Region nennt die Huffman-Tabelle 4 oder 14, die es nicht gibt"},
    {"the scale factors run past part2_3_length", "die Skalenfaktoren reichen über part2_3_length hinaus"},
    {"the big_values codes run past part2_3_length",
     "die big_values-Codes reichen über part2_3_length hinaus"},
    {"part2_3_length runs past the frame's main data",
     "part2_3_length reicht über die Main-Data des Frames hinaus"},
}};
static_assert(FaultWordings.size() == static_cast<std::size_t>(MainDataFault::MainDataPastFrame) + 1);

constexpr Wording UnknownFault{"unknown fault", "unbekannter Fehler"};

} // namespace

const Wording& mainDataFaultWording(MainDataFault fault) {
    const auto index = static_cast<std::size_t>(fault);
    return index < FaultWordings.size() ? FaultWordings[index] : UnknownFault;
}

std::string_view mainDataFaultText(MainDataFault fault) {
    return mainDataFaultWording(fault).english;
}

std::span<const Wording> mainDataFaultWordings() {
    return FaultWordings;
}

MainDataCheck::MainDataCheck()
    : buffer_(MaxReach + LongestFrameBytes) {}

MainDataCheck::Verdict MainDataCheck::frame(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    const std::optional<Layer3Granules> info = parseLayer3Granules(frame, shape);
    const std::optional<BandWidths> bands = layer3::bandsOf(shape.samplingRate);
    if (!info || !bands)
        return {};
    const std::span<const std::uint8_t> own = ownMainData(frame, shape);
    const auto begin = static_cast<std::size_t>(info->mainDataBegin);

    // The bytes held stay in place while the frame's own main data fits after them; else they move
    // to the buffer's start, once in a few frames.
    if (end_ + own.size() > buffer_.size()) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(end_ - held_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ = held_;
    }
    std::copy(own.begin(), own.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
    Verdict verdict;
    if (begin > held_) {
        verdict.outcome = Outcome::NotAvailable;
    } else {
        const std::span<const std::uint8_t> data =
            std::span<const std::uint8_t>(buffer_).subspan(end_ - begin, begin + own.size());
        verdict = checkGranules(data, *info, shape, *bands);
    }
    end_ += own.size();
    held_ = std::min(held_ + own.size(), MaxReach);
    return verdict;
}

} // namespace mpeg
