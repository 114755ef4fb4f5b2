#include "analysis/layer3/Layer3MainData.h"

#include "analysis/layer3/Layer3Bands.h"
#include "analysis/layer3/Layer3Huffman.h"
#include "analysis/layer3/Layer3HuffmanTables.h"
#include "analysis/layer3/Layer3Scalefactors.h"
#include "analysis/layer3/Layer3Spectrum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace mpeg {

namespace {

using layer3::BandWidths;
using layer3::GranuleLines;

// main_data_begin has 9 bits in MPEG 1: the farthest any frame reaches back.
constexpr std::size_t MaxReach = 511;
constexpr int MaxBigValues = GranuleLines / 2;
constexpr int Count1Values = 4;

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

// A granule and channel's scale factors and quantised values, where they are asked for.
struct GranuleValues {
    std::array<std::uint16_t, GranuleLines> values{};
    int count = 0; // values read; the lines after them are 0
    layer3::Scalefactors scalefactors;
};

// The pairs of each region: region 0 holds the pairs whose lines start before ends[0], region 1
// those before ends[1], region 2 the rest of big_values.
std::optional<MainDataFault> decodeBigValues(GranuleBits& bits, const GranuleChannel& part,
                                             const std::array<int, 2>& ends, GranuleValues* out) {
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
            out != nullptr
                ? layer3::readPairs(bits.data, bits.position, bits.limit, table, pairs,
                                    out->values.data() + 2 * static_cast<std::ptrdiff_t>(first - pairs))
                : layer3::skipPairs(bits.data, bits.position, bits.limit, table, pairs);
        if (!end)
            return MainDataFault::BigValuesPastEnd;
        bits.position = *end;
    }
    return std::nullopt;
}

// The count1 quadruples after the pairs, read only for where the granule's coded lines end (and,
// asked for, their values). No way they end is damage: every bit pattern begins a quadruple of
// either table, and they run until part2_3_length is used up, which they end on, or cross, or
// leave unused once they reach the granule's last line (the stuffing encoders write there).
// Encoders write the crossing ending too: libshine, iTunes and BladeEnc end part2_3_length of some
// granules inside the last quadruple's code or signs, and decoders drop that quadruple.
//
// Returns the values up to the last that is not 0, in the order the main data codes them: up to
// the last value of the last quadruple that is not 0 (after a dropped one, the end of the last
// whole one), or the end of big_values without any.
int readCount1(const GranuleBits& bits, const GranuleChannel& part, GranuleValues* out) {
    const int quadruples = (GranuleLines - 2 * part.bigValues) / Count1Values;
    const layer3::QuadEnd end =
        out != nullptr
            ? layer3::readQuads(bits.data, bits.position, bits.limit, part.count1TableSelect, quadruples,
                                out->values.data() + 2 * static_cast<std::ptrdiff_t>(part.bigValues))
            : layer3::skipQuads(bits.data, bits.position, bits.limit, part.count1TableSelect, quadruples);
    const bool crossed = end.position > bits.limit;
    const int whole = end.read - (crossed ? 1 : 0);
    if (out != nullptr)
        out->count = 2 * part.bigValues + Count1Values * whole;
    if (whole == 0)
        return 2 * part.bigValues;
    // After a dropped quadruple the last whole one's values are not known: to its end.
    if (crossed)
        return 2 * part.bigValues + Count1Values * whole;
    // v, w, x, y are bits 3 to 0: the last value that is not 0 is the lowest bit set.
    const int inLast =
        end.lastValues != 0 ? Count1Values - std::countr_zero(static_cast<unsigned>(end.lastValues)) : 0;
    return 2 * part.bigValues + Count1Values * (whole - 1) + inLast;
}

// One granule and channel, `bits` its part2_3_length; its scale factors and values into `out`
// when asked, `first` the channel's scale factors of the first granule; `coded` the values up to
// the last that is not 0, where it is asked for (0 on the way in; -1 leaves the count1 codes
// unread, when neither the values nor it are wanted).
std::optional<MainDataFault> decodeGranuleChannel(GranuleBits bits, const Layer3Granules& info, int granule,
                                                  int channel, const FrameShape& shape,
                                                  const BandWidths& bands, GranuleValues* out,
                                                  const layer3::Scalefactors& first, int& coded) {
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
    const layer3::ScalefactorPlace place{shape.version == MpegVersion::Mpeg1, granule, channel,
                                         intensityRight};
    const auto scalefactorBits = static_cast<std::size_t>(layer3::scalefactorBits(info, place));
    if (scalefactorBits > bits.limit - bits.position)
        return MainDataFault::ScalefactorsPastEnd;
    if (out != nullptr)
        out->scalefactors = layer3::readScalefactors(bits.data, bits.position, info, place, first);
    bits.position += scalefactorBits;
    if (const std::optional<MainDataFault> fault = decodeBigValues(bits, part, *ends, out))
        return fault;
    if (coded >= 0)
        coded = readCount1(bits, part, out);
    return std::nullopt;
}

// The frame's own main data: its bytes after header, CRC and side information, up to its length.
std::span<const std::uint8_t> ownMainData(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    const std::size_t start = audioDataStart(shape) + static_cast<std::size_t>(sideInfoSize(shape));
    std::size_t end = std::min<std::size_t>(frame.size(), LongestFrameBytes);
    if (shape.length > 0)
        end = std::min(end, static_cast<std::size_t>(shape.length));
    return end > start ? frame.subspan(start, end - start) : std::span<const std::uint8_t>{};
}

// Every granule and channel of a frame whose main data, from main_data_begin on, is `data`; with
// `spectrum`, the requantised lines of each granule, or none when one fails.
MainDataCheck::Verdict checkGranules(std::span<const std::uint8_t> data, const Layer3Granules& info,
                                     const FrameShape& shape, const BandWidths& bands,
                                     FrameSpectrum* spectrum, bool codedLinesWanted) {
    // Only a frame read for its values takes the room for them.
    std::optional<GranuleValues> values;
    std::optional<std::array<layer3::Scalefactors, 2>> first;
    if (spectrum != nullptr) {
        values.emplace();
        first.emplace();
    }
    static const std::array<layer3::Scalefactors, 2> None{};
    int codedLines = 0;
    std::size_t start = 0;
    for (int granule = 0; granule < info.granules; ++granule) {
        if (spectrum != nullptr)
            spectrum->granule[static_cast<std::size_t>(granule)].clear();
        for (int channel = 0; channel < info.channels; ++channel) {
            const GranuleChannel& part = info.part(granule, channel);
            const auto end = start + static_cast<std::size_t>(part.part23Length);
            GranuleValues* out = values ? &*values : nullptr;
            const auto c = static_cast<std::size_t>(channel);
            int coded = spectrum != nullptr || codedLinesWanted ? 0 : -1;
            const std::optional<MainDataFault> fault =
                end > data.size() * 8
                    ? MainDataFault::MainDataPastFrame
                    : decodeGranuleChannel({data, start, end}, info, granule, channel, shape, bands, out,
                                           first ? (*first)[c] : None[c], coded);
            if (fault) {
                if (spectrum != nullptr)
                    spectrum->granules = 0;
                return {MainDataCheck::Outcome::Damaged, {granule, channel, *fault}, 0};
            }
            if (out != nullptr) {
                addRequantised(
                    spectrum->granule[static_cast<std::size_t>(granule)],
                    std::span<const std::uint16_t>(out->values.data(), static_cast<std::size_t>(out->count)),
                    part, out->scalefactors, bands);
                if (granule == 0)
                    (*first)[c] = out->scalefactors;
            }
            if (coded >= 0)
                codedLines = std::max(codedLines, longGridLines(coded, part, bands));
            start = end;
        }
    }
    if (spectrum != nullptr) {
        spectrum->granules = info.granules;
        spectrum->samplingRate = shape.samplingRate;
    }
    return {MainDataCheck::Outcome::Ok, {}, codedLines};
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
    if (index < FaultWordings.size())
        return FaultWordings[index];
    return UnknownFault;
}

std::string_view mainDataFaultText(MainDataFault fault) {
    return mainDataFaultWording(fault).english;
}

std::span<const Wording> mainDataFaultWordings() {
    return FaultWordings;
}

MainDataCheck::MainDataCheck()
    : buffer_(MaxReach + LongestFrameBytes) {}

MainDataCheck::Verdict MainDataCheck::frame(std::span<const std::uint8_t> frame, const FrameShape& shape,
                                            FrameSpectrum* spectrum, bool codedLines) {
    if (spectrum != nullptr)
        spectrum->granules = 0;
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
        verdict = checkGranules(data, *info, shape, *bands, spectrum, codedLines);
    }
    end_ += own.size();
    held_ = std::min(held_ + own.size(), MaxReach);
    return verdict;
}

} // namespace mpeg
