/*
 * Decodes the four header bytes of a frame. extractFields packs them into one word and cuts the
 * fields out of it, textsOf turns the fields into texts to show, and decodeFrameHeader joins both
 * and notes whether the sync is right; readHeaderFile fetches the bytes from a file.
 */
#include "FrameHeader.h"

#include "InputFile.h"

#include <utility>

namespace mpeg {

namespace {

// The header as one big-endian word, bit 31 being the first bit of the file:
//
//   AAAAAAAA AAAABCCD EEEEFFGH IIJJKLMM
//
//   A syncword            E bitrate_index        I mode
//   B ID (version)        F sampling_frequency   J mode_extension
//   C layer               G padding_bit          K copyright
//   D protection_bit      H private_bit          L original/copy
//                                                M emphasis
struct BitField {
    int shift;
    int width;
};
// Each field begins where its neighbour ends, so the thirteen cover the 32 bits without gap or
// overlap.
constexpr BitField SyncBits{20, 12}, VersionBits{19, 1}, LayerBits{17, 2}, ProtectionBits{16, 1},
    BitrateBits{12, 4}, SampleRateBits{10, 2}, PaddingBits{9, 1}, PrivateBits{8, 1}, ModeBits{6, 2},
    ModeExtensionBits{4, 2}, CopyrightBits{3, 1}, OriginalBits{2, 1}, EmphasisBits{0, 2};

// For the bytes FF FB 90 64 the bitrate index is (0xFFFB9064 >> 12) & 0xF = 9, and the layer field
// is (0xFFFB9064 >> 17) & 3 = 1.
constexpr std::int32_t take(std::uint32_t word, BitField field) {
    return static_cast<std::int32_t>((word >> field.shift) & ((1u << field.width) - 1u));
}

constexpr const char* yesNo(std::int32_t bit) {
    return bit != 0 ? "Yes" : "No";
}

// Indexed by the raw layer bits, which run backwards: 1 is Layer 3 and 3 is Layer 1.
constexpr std::array<const char*, 4> LayerNames{"unknown", "Layer 3", "Layer 2", "Layer 1"};
constexpr std::array<std::string_view, 4> ModeNames{"Stereo", "Joint-Stereo", "Dual-Channel", "Mono"};
constexpr std::array<const char*, 4> EmphasisNames{"None", "50/15 ms", "-?-", "CCITT j.17"};

// The tables are indexed without a check, so the fields must come from extractFields, whose masks
// keep the layer within 0 to 3 and the bitrate index within 0 to 15.
FrameTexts textsOf(const FrameFields& f) {
    FrameTexts t;
    auto set = [&t](HeaderText which, std::string text) {
        t[static_cast<std::size_t>(which)] = std::move(text);
    };
    set(HeaderText::Sync, f.Sync == 0xFFF ? "Sync ok" : "Sync nicht $FFF");
    set(HeaderText::Version, f.Version == 1 ? "MPEG 1" : "MPEG 2");
    set(HeaderText::Layer, LayerNames[f.Layer]);
    // The bit is 0 when a CRC protects the frame, so "Yes" goes with 0 here.
    set(HeaderText::Protection, yesNo(1 - f.Protection));
    set(HeaderText::Bitrate, std::to_string(BitrateTable[f.Version][f.Layer][f.BitrateIndex]) + " kBit/s");
    set(HeaderText::SamplingRate, std::to_string(SampleRateTable[f.Version][f.SampleRateIndex]) + " Hz");
    set(HeaderText::Padding, yesNo(f.PaddingBit));
    set(HeaderText::Private, yesNo(f.PrivateBit));
    set(HeaderText::Mode, std::string(modeName(f.Mode)));
    set(HeaderText::JointBands, std::to_string(JointBandsTable[f.Layer][f.ModeExtension]));
    set(HeaderText::Copyright, yesNo(f.CopyrightBit));
    set(HeaderText::Original, yesNo(f.OriginalBit));
    set(HeaderText::Emphasis, EmphasisNames[f.Emphasis]);
    return t;
}

} // namespace

// The mask keeps any number within the table: 5 reads as 1, Joint-Stereo. The view points at a
// string literal, so it stays valid.
std::string_view modeName(std::int32_t mode) {
    return ModeNames[static_cast<std::size_t>(mode & 3)];
}

FrameFields extractFields(const HeaderBytes& bytes) {
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    const std::uint32_t word = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                               std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
    FrameFields f;
    f.Sync = take(word, SyncBits);
    f.Version = take(word, VersionBits);
    f.Layer = take(word, LayerBits);
    f.Protection = take(word, ProtectionBits);
    f.BitrateIndex = take(word, BitrateBits);
    f.SampleRateIndex = take(word, SampleRateBits);
    f.PaddingBit = take(word, PaddingBits);
    f.PrivateBit = take(word, PrivateBits);
    f.Mode = take(word, ModeBits);
    f.ModeExtension = take(word, ModeExtensionBits);
    f.CopyrightBit = take(word, CopyrightBits);
    f.OriginalBit = take(word, OriginalBits);
    f.Emphasis = take(word, EmphasisBits);
    return f;
}

FrameHeader decodeFrameHeader(const HeaderBytes& bytes) {
    FrameHeader header;
    header.fields = extractFields(bytes);
    header.texts = textsOf(header.fields);
    // A wrong sync does not end the decoding: fields and texts are filled all the same, so a
    // caller must look at syncOk before relying on them.
    header.syncOk = header.fields.Sync == 0xFFF;
    return header;
}

HeaderBytes readHeaderFile(const std::string& fileName, WaitForData waitForData) {
    HeaderBytes bytes{};
    InputFile file(fileName, std::move(waitForData));
    file.readExact(bytes.data(), bytes.size());
    file.close();
    return bytes;
}

} // namespace mpeg
