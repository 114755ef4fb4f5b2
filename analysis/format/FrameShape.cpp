/*
 * Turns a header word into the shape of the frame it starts, or nothing, and works a bitrate back
 * from a frame's length. Field codes are checked first, then the tables are read, and the computed
 * length is tested last. Free format skips that test.
 */
#include "analysis/format/FrameShape.h"

#include "analysis/format/HeaderLayout.h"

#include <cmath>

namespace mpeg {

std::string versionText(MpegVersion version) {
    switch (version) {
    case MpegVersion::Mpeg1:
        return "MPEG 1";
    case MpegVersion::Mpeg2:
        return "MPEG 2";
    case MpegVersion::Mpeg25:
        return "MPEG 2.5";
    case MpegVersion::Reserved:
        break;
    }
    return "reserved";
}

std::optional<FrameShape> frameShapeOf(std::uint32_t word) {
    if (take(word, field::Sync11) != 0x7FF)
        return std::nullopt;
    const int versionCode = take(word, field::VersionCode);
    const int layerCode = take(word, field::Layer);
    const int bitrateIndex = take(word, field::BitrateIndex);
    const int sampleRateIndex = take(word, field::SampleRateIndex);
    // Must precede the lookups: the tables hold -1 for these rates, and frameBytes divides by the
    // sampling rate.
    if (versionCode == ReservedVersionCode || layerCode == ReservedLayerCode || bitrateIndex == 15 ||
        sampleRateIndex == 3)
        return std::nullopt;

    FrameShape shape;
    shape.version = static_cast<MpegVersion>(versionCode);
    shape.layer = layerOfCode(layerCode);
    shape.crc = take(word, field::Protection) == 0;
    shape.bitrateIndex = bitrateIndex;
    const int id = versionCode == Mpeg1Code ? 1 : 0;
    // The table holds -1 at index 0; 0 marks free format instead, so length stays 0 below.
    shape.bitrate = bitrateIndex == 0 ? 0 : BitrateTable[id][layerCode][bitrateIndex];
    shape.samplingRate = SamplingRateTable[versionCode][sampleRateIndex];
    shape.padding = take(word, field::Padding) != 0;
    shape.mode = static_cast<ChannelMode>(take(word, field::Mode));
    shape.modeExtension = take(word, field::ModeExtension);
    shape.samplesPerFrame = SamplesPerFrameTable[id][layerCode];
    if (shape.bitrate != 0) {
        shape.length =
            frameBytes(shape.layer, shape.samplesPerFrame, shape.bitrate, shape.samplingRate, shape.padding);
        if (shape.length < shortestFrameBytes(shape))
            return std::nullopt;
    }
    return shape;
}

int bitrateOfLength(const FrameShape& shape, int length) {
    // Padding comes off first because frameBytes adds it last. Unpadded Layer III, 417 bytes, 1152
    // samples, 44100 Hz: 127.7, rounded to 128.
    const int unpadded = length - paddingBytes(shape.layer, shape.padding);
    const double bitsPerSecond = 8.0 * unpadded * shape.samplingRate / shape.samplesPerFrame;
    return static_cast<int>(std::lround(bitsPerSecond / 1000.0));
}

} // namespace mpeg
