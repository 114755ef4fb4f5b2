#pragma once

#include "analysis/format/Layer2Allocation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The facts of the MPEG audio frame header that every reader of it shares: where its fields
// stand, the tables its indices select from, how long a frame is, and the words the fields are
// shown with. ISO/IEC 11172-3 (MPEG 1), 13818-3 (MPEG 2, the lower sampling frequencies) and
// the unofficial MPEG 2.5 extension, which takes the last sync bit for a second version bit.
namespace mpeg {

// The four bytes at the start of a frame, byte 0 first as it stands in the file.
using HeaderBytes = std::array<std::uint8_t, 4>;
inline constexpr std::size_t HeaderSize = 4;
// The CRC-16 after the header, where protection_bit is 0.
inline constexpr std::size_t CrcSize = 2;

// The first byte after the header and its CRC: where the audio data begins, Layer III's side
// information and the bit allocation of Layers I and II.
constexpr std::size_t audioDataStart(bool crc) {
    return HeaderSize + (crc ? CrcSize : 0);
}
static_assert(audioDataStart(false) == 4 && audioDataStart(true) == 6);

// The header as one big-endian word, bit 31 being the first bit of the file:
//
//   AAAAAAAA AAAABCCD EEEEFFGH IIJJKLMM
//
//   A syncword            E bitrate_index        I mode
//   B ID (version)        F sampling_frequency   J mode_extension
//   C layer               G padding_bit          K copyright
//   D protection_bit      H private_bit          L original/copy
//                                                M emphasis
//
// MPEG 2.5 shortens the syncword to 11 bits; its 12th bit and ID then form a 2-bit version
// code: 3 MPEG 1, 2 MPEG 2, 1 reserved, 0 MPEG 2.5.
struct BitField {
    int shift;
    int width;
};

namespace field {
inline constexpr BitField Sync{20, 12}, Sync11{21, 11}, Version{19, 1}, VersionCode{19, 2}, Layer{17, 2},
    Protection{16, 1}, BitrateIndex{12, 4}, SampleRateIndex{10, 2}, Padding{9, 1}, Private{8, 1}, Mode{6, 2},
    ModeExtension{4, 2}, Copyright{3, 1}, Original{2, 1}, Emphasis{0, 2};
} // namespace field

constexpr std::uint32_t headerWord(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

constexpr int take(std::uint32_t word, BitField bits) {
    return static_cast<int>((word >> bits.shift) & ((1u << bits.width) - 1u));
}

// The bits of a field within the word.
constexpr std::uint32_t maskOf(BitField bits) {
    return ((1u << bits.width) - 1u) << bits.shift;
}

// The codes of the fields whose values are not plain numbers.
inline constexpr int Mpeg25Code = 0, ReservedVersionCode = 1, Mpeg2Code = 2, Mpeg1Code = 3;
inline constexpr int ReservedLayerCode = 0; // Layer III is 1, Layer II 2, Layer I 3
// The channel mode, as the header codes it.
enum class ChannelMode : std::uint8_t { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };
inline constexpr ChannelMode MonoMode = ChannelMode::Mono;

// The layer's number (1, 2, 3) from its code (3, 2, 1), and back.
constexpr int layerOfCode(int layerCode) {
    return 4 - layerCode;
}
constexpr int layerCodeOf(int layer) {
    return 4 - layer;
}

// Bitrates in kbit/s, [ID][layer code][bitrate_index], with ID and layer as the header codes them
// (MPEG 2.5 uses the MPEG 2 rows). Index 0 (free format) and 15 (forbidden) have no rate and hold
// -1; the reserved layer holds 0 kbit/s for indices 1 to 14.
using BitrateRow = std::array<std::int32_t, 16>;
inline constexpr BitrateRow NoLayerBitrates{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
inline constexpr std::array<std::array<BitrateRow, 4>, 2> BitrateTable{{
    {{
        // ID 0: MPEG 2 (and 2.5), ISO/IEC 13818-3
        NoLayerBitrates,
        {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},      // Layer III
        {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},      // Layer II
        {-1, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1}, // Layer I
    }},
    {{
        // ID 1: MPEG 1, ISO/IEC 11172-3
        NoLayerBitrates,
        {-1, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},     // Layer III
        {-1, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},    // Layer II
        {-1, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1}, // Layer I
    }},
}};

// Sampling frequencies in Hz, [version code][sampling_frequency]; index 3 is reserved and holds
// -1, as does the reserved version. MPEG 2 halves MPEG 1, MPEG 2.5 halves MPEG 2.
inline constexpr std::array<std::array<std::int32_t, 4>, 4> SamplingRateTable{{
    {11025, 12000, 8000, -1},  // MPEG 2.5
    {-1, -1, -1, -1},          // reserved
    {22050, 24000, 16000, -1}, // MPEG 2, ISO/IEC 13818-3
    {44100, 48000, 32000, -1}, // MPEG 1, ISO/IEC 11172-3
}};

// Samples per frame, [ID][layer code]: Layer I codes 384 samples, Layer II 1152, Layer III 1152
// in MPEG 1 and 576 (one granule) at the lower sampling frequencies.
inline constexpr std::array<std::array<int, 4>, 2> SamplesPerFrameTable{{
    {0, 576, 1152, 384},  // MPEG 2 and 2.5: reserved, Layer III, Layer II, Layer I
    {0, 1152, 1152, 384}, // MPEG 1
}};

static_assert(BitrateTable[1][1][9] == 128, "MPEG 1 Layer III, index 9");
static_assert(BitrateTable[1][3][14] == 448, "MPEG 1 Layer I, index 14");
static_assert(BitrateTable[0][1][8] == 64, "MPEG 2 Layer III, index 8");
static_assert(SamplingRateTable[Mpeg1Code][0] == 44100 && SamplingRateTable[Mpeg2Code][2] == 16000);
static_assert(SamplingRateTable[Mpeg25Code][2] == 8000);

// A frame is counted in slots: 4 bytes in Layer I, 1 byte in Layers II and III. The padding bit
// adds one slot.
constexpr int slotBytes(int layer) {
    return layer == 1 ? 4 : 1;
}
constexpr int paddingBytes(int layer, bool padding) {
    return padding ? slotBytes(layer) : 0;
}

// The bytes of a frame at a bitrate: samples / 8 bits per byte * bitrate / sampling rate, in
// whole slots, then the padding slot.
constexpr int frameBytes(int layer, int samplesPerFrame, int bitrateKbits, int samplingRate, bool padding) {
    const int slot = slotBytes(layer);
    const long long slotCount =
        static_cast<long long>(samplesPerFrame) / 8 / slot * bitrateKbits * 1000 / samplingRate;
    return static_cast<int>(slotCount) * slot + paddingBytes(layer, padding);
}
static_assert(frameBytes(3, 1152, 128, 44100, false) == 417 && frameBytes(3, 1152, 128, 44100, true) == 418);
static_assert(frameBytes(1, 384, 288, 44100, false) == 312);

// Bytes of Layer III side information after the header (and its CRC): 32 or 17 in MPEG 1
// (stereo or mono), 17 or 9 in MPEG 2 and 2.5.
constexpr int layer3SideInfoBytes(bool mpeg1, bool mono) {
    if (mpeg1)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

// The bounds of a frame's length, for free-format frames, whose header gives none, and for
// checking that a frame can hold what every frame of its kind holds.

// Encoders write free format beyond the highest bitrate of the tables (lame up to 640 kbit/s);
// a longer frame is taken for no frame.
inline constexpr int MaxFreeFormatKbits = 640;

// The longest free-format frame of a kind, padding included.
constexpr int longestFreeFormatFrameBytes(int layer, int samplesPerFrame, int samplingRate, bool padding) {
    return frameBytes(layer, samplesPerFrame, MaxFreeFormatKbits, samplingRate, padding);
}

// The joint-stereo bound of Layers I and II by mode_extension: the first subband whose two
// channels are coded as one (intensity stereo), from there to the last.
//   mode_extension  00  01  10  11
//   bound            4   8  12  16
inline constexpr std::array<int, 4> JointStereoBounds{4, 8, 12, 16};
constexpr int jointStereoBound(int modeExtension) {
    return JointStereoBounds[static_cast<std::size_t>(modeExtension & 3)];
}
static_assert(jointStereoBound(0) == 4 && jointStereoBound(3) == 16);

// Layer I codes every subband's allocation in 4 bits.
inline constexpr int Layer1Subbands = 32, Layer1AllocationBits = 4;
inline constexpr ChannelMode JointStereoMode = ChannelMode::JointStereo;

// The bits of bit allocation in a Layer I or II frame: one field per subband and channel, but
// in joint stereo only below the bound that mode_extension sets (jointStereoBound); from
// there on the two channels share one. MPEG 1 Layer II is counted as in table B.2c, whose fields
// are fewer and shorter than those of the other three (Layer2Allocation.h): a lower bound for
// every frame.
constexpr int allocationBits(int layer, bool mpeg1, ChannelMode mode, int modeExtension) {
    const int channels = mode == MonoMode ? 1 : 2;
    const int bound = mode == JointStereoMode ? jointStereoBound(modeExtension) : Layer1Subbands;
    const auto fieldsOf = [&](int subband) {
        return subband < bound ? channels : 1;
    };
    int bits = 0;
    if (layer == 1) {
        for (int subband = 0; subband < Layer1Subbands; ++subband)
            bits += Layer1AllocationBits * fieldsOf(subband);
        return bits;
    }
    const auto add = [&](const auto& nbal) {
        for (std::size_t subband = 0; subband < nbal.size(); ++subband)
            bits += nbal[subband] * fieldsOf(static_cast<int>(subband));
    };
    if (mpeg1)
        add(Layer2TableB2c);
    else
        add(Layer2TableB1);
    return bits;
}

// The fewest bytes a frame can hold: its header, the CRC when the protection bit asks for one,
// and what a decoder reads before the first sample, without which the frame cannot be decoded.
// - Layer III: the side information (layer3SideInfoBytes), which holds no more for silence.
// - Layers I and II: the bit allocation (allocationBits), in whole bytes. A subband allocated 0
//   bits has no scale factor (nor, in Layer II, scale factor selection) and no samples, so a
//   frame of silence ends there: Layer I 16 bytes of allocation in mono, 32 in stereo, 18 to 24
//   in joint stereo; Layer II in MPEG 1 at least 26 bits per channel, in MPEG 2 and 2.5 75.
constexpr int shortestFrameBytes(int layer, bool mpeg1, ChannelMode mode, int modeExtension, bool crc) {
    const auto start = static_cast<int>(audioDataStart(crc));
    if (layer == 3)
        return start + layer3SideInfoBytes(mpeg1, mode == MonoMode);
    const int bits = 8 * start + allocationBits(layer, mpeg1, mode, modeExtension);
    return (bits + 7) / 8;
}
static_assert(shortestFrameBytes(3, true, ChannelMode::Stereo, 0, false) == 36 &&
              shortestFrameBytes(3, false, MonoMode, 0, true) == 15);
static_assert(shortestFrameBytes(1, true, ChannelMode::Stereo, 0, false) == 36 &&
              shortestFrameBytes(1, true, MonoMode, 0, false) == 20);
static_assert(shortestFrameBytes(1, true, JointStereoMode, 0, false) == 22);
static_assert(shortestFrameBytes(2, true, MonoMode, 0, false) == 8 &&
              shortestFrameBytes(2, false, ChannelMode::Stereo, 0, true) == 25);

// The longest frame of any kind, free format included: every buffer that holds a whole frame
// holds this many bytes.
constexpr int longestFrameBytes() {
    int longest = 0;
    for (int versionCode : {Mpeg25Code, Mpeg2Code, Mpeg1Code}) {
        const int id = versionCode == Mpeg1Code ? 1 : 0;
        for (int layer = 1; layer <= 3; ++layer) {
            const int layerCode = layerCodeOf(layer);
            for (const int rate : SamplingRateTable[static_cast<std::size_t>(versionCode)]) {
                if (rate <= 0)
                    continue;
                const int samples =
                    SamplesPerFrameTable[static_cast<std::size_t>(id)][static_cast<std::size_t>(layerCode)];
                longest = std::max(longest, longestFreeFormatFrameBytes(layer, samples, rate, true));
                for (const int kbits :
                     BitrateTable[static_cast<std::size_t>(id)][static_cast<std::size_t>(layerCode)])
                    longest = std::max(longest, frameBytes(layer, samples, kbits, rate, true));
            }
        }
    }
    return longest;
}
// MPEG 2.5 Layer II at 8 kHz and 640 kbit/s: 1152 samples / 8 * 640000 / 8000 = 11520 bytes,
// and the padding byte.
inline constexpr int LongestFrameBytes = longestFrameBytes();
static_assert(LongestFrameBytes == 11521);

// The words the fields are shown with.

// "Layer 1", "Layer 2", "Layer 3" by the layer's code, "unknown" for the reserved code 0.
std::string_view layerName(int layerCode);
// "Stereo", "Joint-Stereo", "Dual-Channel", "Mono".
std::string_view modeName(ChannelMode mode);
// A one-bit field that is set, or not.
constexpr std::string_view yesNo(bool set) {
    return set ? "Yes" : "No";
}

} // namespace mpeg
