#pragma once

#include "analysis/format/HeaderLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mpeg {

// The version as the two ID bits after the 11-bit sync code it: MPEG 2.5 is the unofficial
// extension to 8, 11.025 and 12 kHz that shortens the sync word by one bit.
enum class MpegVersion : std::uint8_t { Mpeg25 = 0, Reserved = 1, Mpeg2 = 2, Mpeg1 = 3 };
static_assert(static_cast<int>(MpegVersion::Mpeg25) == Mpeg25Code &&
              static_cast<int>(MpegVersion::Mpeg1) == Mpeg1Code);

// "MPEG 1", "MPEG 2", "MPEG 2.5".
std::string versionText(MpegVersion version);

// What a frame header says about the frame it starts, for walking a stream. Unlike the
// thirteen display fields of FrameFields, this reads the sync word as 11 bits, so that MPEG 2.5
// frames are frames too.
struct FrameShape {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0;        // 1, 2 or 3
    bool crc = false;     // a 16-bit CRC follows the header
    int bitrateIndex = 0; // 0 is free format
    int bitrate = 0;      // kbit/s; 0 for free format
    int samplingRate = 0; // Hz
    bool padding = false;
    ChannelMode mode = ChannelMode::Stereo;
    int modeExtension = 0;
    int samplesPerFrame = 0;
    int length = 0; // bytes, header included; 0 for free format, where only the
                    // distance to the next header tells

    // Frames of one stream share version, layer and sampling rate.
    bool sameStreamAs(const FrameShape& other) const {
        return version == other.version && layer == other.layer && samplingRate == other.samplingRate;
    }
};

// The frame that a header word starts, when it can start one: all 11 sync bits set, the version
// not reserved, the layer not reserved, the bitrate index not 15 and the sampling-rate index not
// 3, and a frame long enough for what every frame of its kind holds (shortestFrameBytes: Layer I
// stereo at 32 kbit/s and 44.1 or 48 kHz is not). Emphasis 2 (reserved) is accepted; encoders do
// not write it, but it breaks no frame.
std::optional<FrameShape> frameShapeOf(std::uint32_t headerWord);

// The bitrate in kbit/s, rounded to the nearest, of a frame of `shape`'s kind that is `length`
// bytes long (header and padding included): the frame-length formula read backwards. Free-format
// frames are known by their length only.
int bitrateOfLength(const FrameShape& shape, int length);

// A frame's bitrate in kbit/s: its header's, or for a free-format frame the one its length gives.
inline int frameBitrate(const FrameShape& shape, int length) {
    return shape.bitrate != 0 ? shape.bitrate : bitrateOfLength(shape, length);
}

// The first byte after the header and its CRC (see mpeg::audioDataStart).
constexpr std::size_t audioDataStart(const FrameShape& shape) {
    return audioDataStart(shape.crc);
}

// Bytes of Layer III side information after the header (and its CRC): 32 or 17 in MPEG 1
// (stereo or mono), 17 or 9 in MPEG 2 and 2.5.
constexpr int sideInfoSize(const FrameShape& shape) {
    return layer3SideInfoBytes(shape.version == MpegVersion::Mpeg1, shape.mode == MonoMode);
}

// The fewest bytes a frame of `shape`'s kind holds, padding not counted: header, CRC and the side
// information or bit allocation (see mpeg::shortestFrameBytes).
constexpr int shortestFrameBytes(const FrameShape& shape) {
    return shortestFrameBytes(shape.layer, shape.version == MpegVersion::Mpeg1, shape.mode,
                              shape.modeExtension, shape.crc);
}

// The most bytes a free-format frame of `shape`'s kind may have, its padding included.
constexpr int longestFreeFormatFrameBytes(const FrameShape& shape) {
    return longestFreeFormatFrameBytes(shape.layer, shape.samplesPerFrame, shape.samplingRate, shape.padding);
}

} // namespace mpeg
