#pragma once

#include "analysis/format/HeaderLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mpeg {

// The display decoder: the four bytes at offset 0 of a file read as an MPEG 1 or MPEG 2 frame
// header (ISO/IEC 11172-3, 13818-3) with a 12-bit syncword, whatever they hold, split into
// thirteen fields and their texts. The stream walk reads headers its own way (FrameShape.h).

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

// Splits four bytes into the thirteen fields; any bit pattern is accepted.
FrameFields extractFields(const HeaderBytes& bytes);

// Fields, texts and the sync flag of four bytes, whatever they hold.
FrameHeader decodeFrameHeader(const HeaderBytes& bytes);

} // namespace mpeg
