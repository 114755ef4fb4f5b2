#pragma once

#include "analysis/format/FrameShape.h"

#include <cstdint>
#include <optional>
#include <span>

namespace mpeg {

// What the side information of a Layer III frame says about its main data (ISO/IEC 11172-3
// 2.4.1.7, 13818-3 2.4.1.7). A Layer III frame's audio data (scale factors and Huffman codes,
// "main data") need not stand in the frame itself: it begins main_data_begin bytes before the
// frame's own main data, in the space earlier frames left unused (the bit reservoir), and runs
// part2_3_length bits per granule and channel.
struct Layer3SideInfo {
    int mainDataBegin = 0; // bytes back from the frame's own main data: 9 bits in MPEG 1, 8 in MPEG 2/2.5
    int mainDataBits = 0;  // part2_3_length summed over granules and channels

    // The bytes the granules take, the last one begun counted whole.
    int mainDataBytes() const { return (mainDataBits + 7) / 8; }
};

// The side information of the Layer III frame that `frame` begins with (`shape` is what its
// header says): nothing when it is not Layer III or `frame` holds fewer bytes than header, CRC
// and side information.
std::optional<Layer3SideInfo> parseLayer3SideInfo(std::span<const std::uint8_t> frame,
                                                  const FrameShape& shape);

// The frame's own main-data space: its bytes after header, CRC and side information (none when
// shorter than those). Inline: the reservoir asks it of every frame.
inline int layer3MainDataSpace(const FrameShape& shape, int length) {
    const int taken = static_cast<int>(audioDataStart(shape)) + sideInfoSize(shape);
    return length > taken ? length - taken : 0;
}

// The farthest main_data_begin reaches back: 511 bytes in MPEG 1 (9 bits), 255 in MPEG 2 and 2.5 (8).
inline int layer3MaxReach(const FrameShape& shape) {
    return shape.version == MpegVersion::Mpeg1 ? 511 : 255;
}

} // namespace mpeg
