#pragma once

#include "analysis/format/FrameShape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace mpeg {

// One granule of one channel as the side information describes its main data (ISO/IEC 11172-3
// 2.4.1.7, 13818-3 2.4.1.7).
struct GranuleChannel {
    int part23Length = 0;     // bits of scale factors and Huffman codes (part 2 and part 3)
    int bigValues = 0;        // pairs of the big_values part (at most 288)
    int globalGain = 0;       // quantiser step, 8 bits
    int scalefacCompress = 0; // 4 bits in MPEG 1 (slen1, slen2), 9 in MPEG 2 and 2.5
    bool windowSwitching = false;
    int blockType = 0;       // 0 normal, 1 start, 2 short (three windows), 3 stop; 0 without window switching
    bool mixedBlock = false; // the two lowest subbands in long blocks, the rest short
    std::array<int, 3> tableSelect{};  // Huffman table per region (two regions with window switching)
    std::array<int, 3> subblockGain{}; // per short window, with window switching
    int region0Count = 0;              // long bands in region 0, less one (without window switching)
    int region1Count = 0;              // long bands in region 1, less one (without window switching)
    bool preflag = false;              // MPEG 1; in MPEG 2 and 2.5 scalefac_compress implies it
    bool scalefacScale = false;
    int count1TableSelect = 0; // 0 table A, 1 table B
};

// The whole side information of a Layer III frame: MPEG 1 codes two granules of 576 lines per
// channel, MPEG 2 and 2.5 one.
struct Layer3Granules {
    int mainDataBegin = 0; // bytes back from the frame's own main data
    int privateBits = 0;
    int granules = 0; // 2 in MPEG 1, 1 in MPEG 2 and 2.5
    int channels = 0; // 1 or 2
    // MPEG 1: whether the second granule takes scale factor band group 0 (bands 0 to 5), 1 (6 to
    // 10), 2 (11 to 15) or 3 (16 to 20) from the first, by channel.
    std::array<std::array<bool, 4>, 2> scfsi{};
    std::array<std::array<GranuleChannel, 2>, 2> parts{}; // [granule][channel]

    const GranuleChannel& part(int granule, int channel) const {
        return parts[static_cast<std::size_t>(granule)][static_cast<std::size_t>(channel)];
    }
    // part2_3_length summed over granules and channels.
    int mainDataBits() const;
};

// The side information of the Layer III frame that `frame` begins with, `shape` being what its
// header says: nothing when it is not Layer III or `frame` ends before the side information does.
std::optional<Layer3Granules> parseLayer3Granules(std::span<const std::uint8_t> frame,
                                                  const FrameShape& shape);

} // namespace mpeg
