#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mpeg {

// The four bytes at the start of an MPEG audio frame (ISO/IEC 11172-3, and 13818-3 for the
// lower sampling frequencies of MPEG 2), byte 0 first as it stands in the file.
using HeaderBytes = std::array<std::uint8_t, 4>;

// The thirteen fields of a frame header, as the numbers the bits hold.
struct FrameFields {
    std::int32_t Sync = 0;            // 0xFFF when all twelve sync bits are set
    std::int32_t Version = 0;         // ID bit: 1 = MPEG 1, 0 = MPEG 2
    std::int32_t Layer = 0;           // 3 = Layer I, 2 = Layer II, 1 = Layer III, 0 = reserved
    std::int32_t Protection = 0;      // 0 = a CRC follows the header, 1 = none
    std::int32_t BitrateIndex = 0;    // 0 free format, 1..14, 15 forbidden
    std::int32_t SampleRateIndex = 0; // 0..2, 3 reserved
    std::int32_t PaddingBit = 0;
    std::int32_t PrivateBit = 0;
    std::int32_t Mode = 0;          // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    std::int32_t ModeExtension = 0; // joint-stereo bound
    std::int32_t CopyrightBit = 0;
    std::int32_t OriginalBit = 0;
    std::int32_t Emphasis = 0; // 0 none, 1 "50/15 ms" as the window shows it (time constants of
                               // 50 and 15 µs), 2 reserved, 3 CCITT J.17

    friend bool operator==(const FrameFields&, const FrameFields&) = default;
};

// The display texts of the thirteen fields, in this order.
enum class HeaderText : std::size_t {
    Sync,
    Version,
    Layer,
    Protection,
    Bitrate,
    SamplingRate,
    Padding,
    Private,
    Mode,
    JointBands,
    Copyright,
    Original,
    Emphasis,
};
inline constexpr std::size_t HeaderTextCount = 13;
using FrameTexts = std::array<std::string, HeaderTextCount>;

struct FrameHeader {
    FrameFields fields;
    FrameTexts texts;
    bool syncOk = false;

    const std::string& text(HeaderText which) const { return texts[static_cast<std::size_t>(which)]; }
};

// Bitrates in kbit/s, [Version][Layer][BitrateIndex], with Version and Layer as the header codes
// them. Index 0 (free format) and 15 (forbidden) have no rate and show -1; the reserved layer
// (code 0) shows 0 kbit/s for indices 1 to 14.
using BitrateRow = std::array<std::int32_t, 16>;
inline constexpr BitrateRow NoLayerBitrates{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
inline constexpr std::array<std::array<BitrateRow, 4>, 2> BitrateTable{{
    {{
        // Version 0: MPEG 2, ISO/IEC 13818-3
        NoLayerBitrates,
        {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},      // Layer III
        {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},      // Layer II
        {-1, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1}, // Layer I
    }},
    {{
        // Version 1: MPEG 1, ISO/IEC 11172-3
        NoLayerBitrates,
        {-1, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},     // Layer III
        {-1, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},    // Layer II
        {-1, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1}, // Layer I
    }},
}};

// Sampling frequencies in Hz, [Version][SampleRateIndex]; index 3 is reserved.
inline constexpr std::array<std::array<std::int32_t, 4>, 2> SampleRateTable{{
    {22050, 24000, 16000, -1}, // MPEG 2
    {44100, 48000, 32000, -1}, // MPEG 1
}};

// The joint-stereo bound of Layers I and II, [Layer][ModeExtension]: the first subband coded
// as intensity stereo. It is shown for every layer and mode; the reserved layer shows -1.
inline constexpr std::array<std::array<std::int32_t, 4>, 4> JointBandsTable{{
    {-1, -1, -1, -1}, // reserved
    {4, 8, 12, 16},   // Layer III
    {4, 8, 12, 16},   // Layer II
    {4, 8, 12, 16},   // Layer I
}};

static_assert(BitrateTable[1][1][9] == 128, "MPEG 1 Layer III, index 9");
static_assert(BitrateTable[1][3][14] == 448, "MPEG 1 Layer I, index 14");
static_assert(BitrateTable[0][1][8] == 64, "MPEG 2 Layer III, index 8");
static_assert(SampleRateTable[1][0] == 44100 && SampleRateTable[0][2] == 16000);

// The text of a header's two mode bits: "Stereo", "Joint-Stereo", "Dual-Channel", "Mono".
std::string_view modeName(std::int32_t mode);

// Splits four bytes into the thirteen fields; any bit pattern is accepted.
FrameFields extractFields(const HeaderBytes& bytes);

// Fields, texts and the sync flag of four bytes, whatever they hold.
FrameHeader decodeFrameHeader(const HeaderBytes& bytes);

// Reads bytes 0 to 3 of the named file; throws IoError when it cannot be read or is shorter.
HeaderBytes readHeaderFile(const std::string& fileName);

} // namespace mpeg
