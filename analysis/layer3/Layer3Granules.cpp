#include "analysis/layer3/Layer3Granules.h"

#include "analysis/format/BitCursor.h"

#include <algorithm>

namespace mpeg {

namespace {

// Field widths of the side information in the order they stand:
//
//   MPEG 1                                   MPEG 2 and 2.5
//   main_data_begin        9                 main_data_begin        8
//   private_bits           5 mono, 3 else    private_bits           1 mono, 2 else
//   scfsi                  4 per channel     -
//   per granule (2) and channel:             per channel (one granule):
//     part2_3_length      12                   part2_3_length      12
//     big_values           9                   big_values           9
//     global_gain          8                   global_gain          8
//     scalefac_compress    4                   scalefac_compress    9
//     window_switching     1                   window_switching     1
//     with window switching: block_type 2, mixed_block_flag 1, table_select 2 x 5,
//       subblock_gain 3 x 3; without: table_select 3 x 5, region0_count 4, region1_count 3
//     preflag              1                   -
//     scalefac_scale       1                   scalefac_scale       1
//     count1table_select   1                   count1table_select   1
struct Widths {
    int mainDataBegin;
    std::array<int, 2> privateBits; // [mono]
    bool scfsi;
    int granules;
    int scalefacCompress;
    bool preflag;
};
constexpr Widths Mpeg1Widths{9, {3, 5}, true, 2, 4, true};
constexpr Widths LowRateWidths{8, {2, 1}, false, 1, 9, false};

constexpr int Part23LengthBits = 12, BigValuesBits = 9, GlobalGainBits = 8, BlockTypeBits = 2,
              TableSelectBits = 5, SubblockGainBits = 3, Region0Bits = 4, Region1Bits = 3;

int readField(BitCursor& bits, int width) {
    // The side information's length is checked before reading, so a read cannot fail.
    return static_cast<int>(bits.read(width).value_or(0));
}

GranuleChannel readGranuleChannel(BitCursor& bits, const Widths& widths) {
    GranuleChannel part;
    part.part23Length = readField(bits, Part23LengthBits);
    part.bigValues = readField(bits, BigValuesBits);
    part.globalGain = readField(bits, GlobalGainBits);
    part.scalefacCompress = readField(bits, widths.scalefacCompress);
    part.windowSwitching = readField(bits, 1) != 0;
    if (part.windowSwitching) {
        part.blockType = readField(bits, BlockTypeBits);
        part.mixedBlock = readField(bits, 1) != 0;
        // Two regions; the third is empty.
        std::generate_n(part.tableSelect.begin(), 2, [&] { return readField(bits, TableSelectBits); });
        std::ranges::generate(part.subblockGain, [&] { return readField(bits, SubblockGainBits); });
    } else {
        std::ranges::generate(part.tableSelect, [&] { return readField(bits, TableSelectBits); });
        part.region0Count = readField(bits, Region0Bits);
        part.region1Count = readField(bits, Region1Bits);
    }
    if (widths.preflag)
        part.preflag = readField(bits, 1) != 0;
    part.scalefacScale = readField(bits, 1) != 0;
    part.count1TableSelect = readField(bits, 1);
    return part;
}

} // namespace

int Layer3Granules::mainDataBits() const {
    int bits = 0;
    for (int granule = 0; granule < granules; ++granule)
        for (int channel = 0; channel < channels; ++channel)
            bits += part(granule, channel).part23Length;
    return bits;
}

std::optional<Layer3Granules> parseLayer3Granules(std::span<const std::uint8_t> frame,
                                                  const FrameShape& shape) {
    if (shape.layer != 3)
        return std::nullopt;
    const std::size_t start = audioDataStart(shape);
    const auto size = static_cast<std::size_t>(sideInfoSize(shape));
    if (frame.size() < start + size)
        return std::nullopt;
    BitCursor bits(frame.subspan(start, size));

    const bool mono = shape.mode == MonoMode;
    const Widths& widths = shape.version == MpegVersion::Mpeg1 ? Mpeg1Widths : LowRateWidths;
    Layer3Granules info;
    info.granules = widths.granules;
    info.channels = mono ? 1 : 2;
    info.mainDataBegin = readField(bits, widths.mainDataBegin);
    info.privateBits = readField(bits, widths.privateBits[mono ? 1 : 0]);
    if (widths.scfsi)
        for (int channel = 0; channel < info.channels; ++channel)
            for (bool& group : info.scfsi[static_cast<std::size_t>(channel)])
                group = readField(bits, 1) != 0;
    for (int granule = 0; granule < info.granules; ++granule)
        for (int channel = 0; channel < info.channels; ++channel)
            info.parts[static_cast<std::size_t>(granule)][static_cast<std::size_t>(channel)] =
                readGranuleChannel(bits, widths);
    return info;
}

} // namespace mpeg
