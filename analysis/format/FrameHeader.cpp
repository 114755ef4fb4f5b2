#include "analysis/format/FrameHeader.h"

#include <string_view>
#include <utility>

namespace mpeg {

namespace {

// "50/15 ms" as the window shows it stands for time constants of 50 and 15 µs.
constexpr std::array<std::string_view, 4> EmphasisNames{"None", "50/15 ms", "-?-", "CCITT j.17"};

FrameTexts textsOf(const FrameFields& f) {
    FrameTexts t;
    auto set = [&t](HeaderText which, std::string_view text) {
        t[static_cast<std::size_t>(which)] = std::string(text);
    };
    // The 12-bit syncword knows MPEG 1 and MPEG 2 only: ID 1 or 0.
    const int versionCode = f.Version == 1 ? Mpeg1Code : Mpeg2Code;
    set(HeaderText::Sync, f.Sync == 0xFFF ? "Sync ok" : "Sync nicht $FFF");
    set(HeaderText::Version, f.Version == 1 ? "MPEG 1" : "MPEG 2");
    set(HeaderText::Layer, layerName(f.Layer));
    // The bit is 0 when a CRC protects the frame, so "Yes" goes with 0 here.
    set(HeaderText::Protection, yesNo(f.Protection == 0));
    set(HeaderText::Bitrate, std::to_string(BitrateTable[f.Version][f.Layer][f.BitrateIndex]) + " kBit/s");
    set(HeaderText::SamplingRate, std::to_string(SamplingRateTable[versionCode][f.SampleRateIndex]) + " Hz");
    set(HeaderText::Padding, yesNo(f.PaddingBit != 0));
    set(HeaderText::Private, yesNo(f.PrivateBit != 0));
    set(HeaderText::Mode, modeName(static_cast<ChannelMode>(f.Mode)));
    // The bound is shown for every layer and mode; the reserved layer shows -1.
    set(HeaderText::JointBands, std::to_string(f.Layer == 0 ? -1 : jointStereoBound(f.ModeExtension)));
    set(HeaderText::Copyright, yesNo(f.CopyrightBit != 0));
    set(HeaderText::Original, yesNo(f.OriginalBit != 0));
    set(HeaderText::Emphasis, EmphasisNames[f.Emphasis]);
    return t;
}

} // namespace

FrameFields extractFields(const HeaderBytes& bytes) {
    const std::uint32_t word = headerWord(bytes.data());
    FrameFields f;
    f.Sync = take(word, field::Sync);
    f.Version = take(word, field::Version);
    f.Layer = take(word, field::Layer);
    f.Protection = take(word, field::Protection);
    f.BitrateIndex = take(word, field::BitrateIndex);
    f.SampleRateIndex = take(word, field::SampleRateIndex);
    f.PaddingBit = take(word, field::Padding);
    f.PrivateBit = take(word, field::Private);
    f.Mode = take(word, field::Mode);
    f.ModeExtension = take(word, field::ModeExtension);
    f.CopyrightBit = take(word, field::Copyright);
    f.OriginalBit = take(word, field::Original);
    f.Emphasis = take(word, field::Emphasis);
    return f;
}

FrameHeader decodeFrameHeader(const HeaderBytes& bytes) {
    FrameHeader header;
    header.fields = extractFields(bytes);
    header.texts = textsOf(header.fields);
    header.syncOk = header.fields.Sync == 0xFFF;
    return header;
}

} // namespace mpeg
