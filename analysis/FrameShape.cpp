#include "FrameShape.h"

#include "FrameHeader.h"

#include <array>
#include <cmath>

namespace mpeg {

namespace {

// The header word's fields that frame walking needs (see the layout in FrameHeader.cpp); the
// version takes two bits here, the first of which the 12-bit sync word of MPEG 1 and 2 counts
// as its last bit.
constexpr std::uint32_t SyncMask = 0xFFE00000u;
constexpr int VersionShift = 19, LayerShift = 17, ProtectionShift = 16, BitrateShift = 12,
              SampleRateShift = 10, PaddingShift = 9, ModeShift = 6, ModeExtensionShift = 4;

constexpr int bits(std::uint32_t word, int shift, std::uint32_t mask) {
    return static_cast<int>((word >> shift) & mask);
}

// Sampling frequencies in Hz, [version code][sampling_frequency]; MPEG 2.5 halves MPEG 2.
constexpr std::array<std::array<int, 3>, 4> SamplingRates{{
    {11025, 12000, 8000},  // MPEG 2.5
    {0, 0, 0},             // reserved
    {22050, 24000, 16000}, // MPEG 2, ISO/IEC 13818-3
    {44100, 48000, 32000}, // MPEG 1, ISO/IEC 11172-3
}};

// Samples per frame, [MPEG 1?][layer - 1]: Layer I codes 384 samples, Layer II 1152, Layer III
// 1152 in MPEG 1 and 576 (one granule) at the lower sampling rates.
constexpr std::array<std::array<int, 3>, 2> SamplesPerFrame{{
    {384, 1152, 576},  // MPEG 2 and 2.5
    {384, 1152, 1152}, // MPEG 1
}};

// Layer I counts its frame in slots of 4 bytes, Layers II and III in bytes.
constexpr int slotBytes(int layer) {
    return layer == 1 ? 4 : 1;
}

} // namespace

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
    if ((word & SyncMask) != SyncMask)
        return std::nullopt;
    const int versionCode = bits(word, VersionShift, 3);
    const int layerCode = bits(word, LayerShift, 3);
    const int bitrateIndex = bits(word, BitrateShift, 15);
    const int sampleRateIndex = bits(word, SampleRateShift, 3);
    if (versionCode == static_cast<int>(MpegVersion::Reserved) || layerCode == 0 || bitrateIndex == 15 ||
        sampleRateIndex == 3)
        return std::nullopt;

    FrameShape shape;
    shape.version = static_cast<MpegVersion>(versionCode);
    shape.layer = 4 - layerCode;
    shape.crc = bits(word, ProtectionShift, 1) == 0;
    shape.bitrateIndex = bitrateIndex;
    const bool mpeg1 = shape.version == MpegVersion::Mpeg1;
    // MPEG 2.5 uses the bitrates of MPEG 2.
    shape.bitrate = bitrateIndex == 0 ? 0 : BitrateTable[mpeg1 ? 1 : 0][layerCode][bitrateIndex];
    shape.samplingRate = SamplingRates[versionCode][sampleRateIndex];
    shape.padding = bits(word, PaddingShift, 1) != 0;
    shape.mode = bits(word, ModeShift, 3);
    shape.modeExtension = bits(word, ModeExtensionShift, 3);
    shape.samplesPerFrame = SamplesPerFrame[mpeg1 ? 1 : 0][shape.layer - 1];
    if (shape.bitrate != 0) {
        // Slots of the frame: samples / 8 bits per byte * bitrate / sampling rate, whole slots
        // only, then the padding slot.
        const int slot = slotBytes(shape.layer);
        const int slots = shape.samplesPerFrame / 8 / slot * shape.bitrate * 1000 / shape.samplingRate;
        shape.length = (slots + (shape.padding ? 1 : 0)) * slot;
    }
    return shape;
}

int bitrateOfLength(const FrameShape& shape, int length) {
    const int unpadded = length - (shape.padding ? slotBytes(shape.layer) : 0);
    const double bitsPerSecond = 8.0 * unpadded * shape.samplingRate / shape.samplesPerFrame;
    return static_cast<int>(std::lround(bitsPerSecond / 1000.0));
}

} // namespace mpeg
