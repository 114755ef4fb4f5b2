#include "analysis/layer3/Layer3Scalefactors.h"

#include "analysis/format/BitCursor.h"

namespace mpeg::layer3 {

namespace {

// MPEG 1 scale factors: scalefac_compress (4 bits) gives slen1, the bits of each scale factor of
// bands 0 to 10, and slen2, those of bands 11 to 20 (long blocks) or of the short bands 6 to 11.
constexpr std::array<int, 16> Slen1{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr std::array<int, 16> Slen2{0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
// The long-block bands of the four scfsi groups: 0 to 5, 6 to 10, 11 to 15, 16 to 20.
constexpr std::array<int, 5> ScfsiGroupStart{0, 6, 11, 16, 21};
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

// In a mixed block the first 8 long bands (MPEG 1) or 6 (MPEG 2 and 2.5) stand in place of the
// short bands 0 to 2.
constexpr int Mpeg1MixedLongBands = 8, LowRateMixedLongBands = 6, MixedFirstShortBand = 3;

bool shortBlocks(const GranuleChannel& part) {
    return part.windowSwitching && part.blockType == 2;
}

// How an MPEG 2 or 2.5 granule and channel's scale factors are coded: slen per group, the row of
// ScalefactorCounts, and the implied preflag.
struct LowRateLayout {
    std::array<int, 4> slen{};
    std::size_t split = 0;
    bool preflag = false;
};

LowRateLayout lowRateLayout(const GranuleChannel& part, bool intensityRight) {
    int compress = part.scalefacCompress;
    LowRateLayout layout;
    if (!intensityRight) {
        if (compress < 400) {
            layout.slen = {(compress >> 4) / 5, (compress >> 4) % 5, (compress & 15) >> 2, compress & 3};
        } else if (compress < 500) {
            compress -= 400;
            layout.slen = {(compress >> 2) / 5, (compress >> 2) % 5, compress & 3, 0};
            layout.split = 1;
        } else {
            compress -= 500;
            layout.slen = {compress / 3, compress % 3, 0, 0};
            layout.split = 2;
            layout.preflag = true;
        }
    } else {
        compress >>= 1; // the lowest bit is intensity_scale
        if (compress < 180) {
            layout.slen = {compress / 36, compress % 36 / 6, compress % 36 % 6, 0};
            layout.split = 3;
        } else if (compress < 244) {
            compress -= 180;
            layout.slen = {compress % 64 >> 4, compress % 16 >> 2, compress % 4, 0};
            layout.split = 4;
        } else {
            compress -= 244;
            layout.slen = {compress / 3, compress % 3, 0, 0};
            layout.split = 5;
        }
    }
    return layout;
}

std::size_t blockKind(const GranuleChannel& part) {
    return !shortBlocks(part) ? 0 : part.mixedBlock ? 2 : 1;
}

// Reads scale factors one after another, `width` bits each.
class ScalefactorReader {
public:
    ScalefactorReader(std::span<const std::uint8_t> data, std::size_t position)
        : bits_(data) {
        bits_.setWindow(position, data.size() * 8);
    }
    std::uint8_t next(int width) {
        return width == 0 ? 0 : static_cast<std::uint8_t>(bits_.read(width).value_or(0));
    }

private:
    BitCursor bits_;
};

void readMpeg1(ScalefactorReader& reader, const Layer3Granules& info, const ScalefactorPlace& place,
               const Scalefactors& first, Scalefactors& out) {
    const GranuleChannel& part = info.part(place.granule, place.channel);
    const auto index = static_cast<std::size_t>(part.scalefacCompress & 15);
    const int slen1 = Slen1[index];
    const int slen2 = Slen2[index];
    out.preflag = part.preflag;
    if (shortBlocks(part)) {
        int band = 0;
        if (part.mixedBlock) {
            for (; band < Mpeg1MixedLongBands; ++band)
                out.longBand[static_cast<std::size_t>(band)] = reader.next(slen1);
            band = MixedFirstShortBand;
        }
        for (; band < ShortBands - 1; ++band)
            for (std::uint8_t& window : out.shortBand[static_cast<std::size_t>(band)])
                window = reader.next(band < 6 ? slen1 : slen2);
        return;
    }
    const auto& scfsi = info.scfsi[static_cast<std::size_t>(place.channel)];
    for (std::size_t group = 0; group + 1 < ScfsiGroupStart.size(); ++group) {
        const bool shared = place.granule == 1 && scfsi[group];
        for (int band = ScfsiGroupStart[group]; band < ScfsiGroupStart[group + 1]; ++band) {
            const auto b = static_cast<std::size_t>(band);
            out.longBand[b] = shared ? first.longBand[b] : reader.next(group < 2 ? slen1 : slen2);
        }
    }
}

void readLowRate(ScalefactorReader& reader, const GranuleChannel& part, bool intensityRight,
                 Scalefactors& out) {
    const LowRateLayout layout = lowRateLayout(part, intensityRight);
    out.preflag = layout.preflag;
    const auto& counts = ScalefactorCounts[layout.split][blockKind(part)];
    // The scale factors run through the bands in order: long bands one each, short bands three
    // (one per window); a mixed block's first six are long bands.
    const bool shortBlock = shortBlocks(part);
    int longLeft = !shortBlock ? LongBands - 1 : part.mixedBlock ? LowRateMixedLongBands : 0;
    int longBand = 0;
    int shortIndex = shortBlock && part.mixedBlock ? MixedFirstShortBand * 3 : 0;
    for (std::size_t group = 0; group < counts.size(); ++group)
        for (int i = 0; i < counts[group]; ++i) {
            const std::uint8_t value = reader.next(layout.slen[group]);
            if (longLeft > 0) {
                out.longBand[static_cast<std::size_t>(longBand++)] = value;
                --longLeft;
            } else if (shortIndex < (ShortBands - 1) * 3) {
                out.shortBand[static_cast<std::size_t>(shortIndex / 3)]
                             [static_cast<std::size_t>(shortIndex % 3)] = value;
                ++shortIndex;
            }
        }
}

} // namespace

int scalefactorBits(const Layer3Granules& info, const ScalefactorPlace& place) {
    const GranuleChannel& part = info.part(place.granule, place.channel);
    if (place.mpeg1) {
        const auto index = static_cast<std::size_t>(part.scalefacCompress & 15);
        const int slen1 = Slen1[index];
        const int slen2 = Slen2[index];
        if (shortBlocks(part))
            // Short bands 0 to 5 and 6 to 11, three windows each; mixed blocks code long bands 0
            // to 7 in place of short bands 0 to 2.
            return part.mixedBlock ? 17 * slen1 + 18 * slen2 : 18 * slen1 + 18 * slen2;
        int bits = 0;
        const auto& scfsi = info.scfsi[static_cast<std::size_t>(place.channel)];
        for (std::size_t group = 0; group + 1 < ScfsiGroupStart.size(); ++group) {
            if (place.granule == 1 && scfsi[group])
                continue; // taken over from the first granule
            bits += (ScfsiGroupStart[group + 1] - ScfsiGroupStart[group]) * (group < 2 ? slen1 : slen2);
        }
        return bits;
    }
    const LowRateLayout layout = lowRateLayout(part, place.intensityRight);
    const auto& counts = ScalefactorCounts[layout.split][blockKind(part)];
    int bits = 0;
    for (std::size_t group = 0; group < counts.size(); ++group)
        bits += counts[group] * layout.slen[group];
    return bits;
}

Scalefactors readScalefactors(std::span<const std::uint8_t> data, std::size_t position,
                              const Layer3Granules& info, const ScalefactorPlace& place,
                              const Scalefactors& first) {
    ScalefactorReader reader(data, position);
    Scalefactors out;
    if (place.mpeg1)
        readMpeg1(reader, info, place, first, out);
    else
        readLowRate(reader, info.part(place.granule, place.channel), place.intensityRight, out);
    return out;
}

} // namespace mpeg::layer3
