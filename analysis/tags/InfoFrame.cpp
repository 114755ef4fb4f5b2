#include "analysis/tags/InfoFrame.h"

#include "analysis/checksum/Crc16Arc.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <string_view>

namespace mpeg {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Whether `size` bytes from `offset` lie inside `bytes`.
bool fits(Bytes bytes, std::size_t offset, std::size_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

// The big-endian number of `size` (at most 4) bytes at `offset`; the caller has made sure with
// fits() that they are there.
std::uint32_t bigEndian(Bytes bytes, std::size_t offset, std::size_t size) {
    const Bytes field = bytes.subspan(offset, size);
    return std::accumulate(field.begin(), field.end(), std::uint32_t{0},
                           [](std::uint32_t value, std::uint8_t byte) { return value << 8 | byte; });
}

bool textAt(Bytes bytes, std::size_t offset, std::string_view text) {
    return fits(bytes, offset, text.size()) &&
           std::equal(
               text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

struct XingTag {
    InfoTag info;
    InfoFrameLayout layout;
    std::size_t end = 0; // frame offset of the first byte after the flagged fields
};

// The flagged fields' bytes, all of which must lie inside the frame.
std::size_t xingFieldsSize(std::uint32_t flags) {
    return ((flags & xing::FramesFlag) ? xing::CountSize : 0) +
           ((flags & xing::BytesFlag) ? xing::CountSize : 0) + ((flags & xing::TocFlag) ? xing::TocSize : 0) +
           ((flags & xing::QualityFlag) ? xing::QualitySize : 0);
}

std::optional<XingTag> parseXing(Bytes frame, std::size_t offset) {
    const bool isXing = textAt(frame, offset, "Xing");
    if (!isXing && !textAt(frame, offset, "Info"))
        return std::nullopt;
    std::size_t at = offset + xing::IdSize;
    if (!fits(frame, at, xing::FlagsSize))
        return std::nullopt;
    const std::uint32_t flags = bigEndian(frame, at, xing::FlagsSize);
    at += xing::FlagsSize;
    if (!fits(frame, at, xingFieldsSize(flags)))
        return std::nullopt;

    XingTag tag;
    tag.info.type = isXing ? "Xing" : "Info";
    tag.layout.tagAt = offset;
    if (flags & xing::FramesFlag) {
        tag.info.frames = bigEndian(frame, at, xing::CountSize);
        tag.layout.framesAt = at;
        at += xing::CountSize;
    }
    if (flags & xing::BytesFlag) {
        tag.info.bytes = bigEndian(frame, at, xing::CountSize);
        tag.layout.bytesAt = at;
        at += xing::CountSize;
    }
    if (flags & xing::TocFlag) {
        tag.info.toc = true;
        tag.layout.tocAt = at;
        at += xing::TocSize;
    }
    if (flags & xing::QualityFlag) {
        // Encoders write 0 to 100; a value that no int holds is no quality.
        const std::uint32_t quality = bigEndian(frame, at, xing::QualitySize);
        if (quality <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            tag.info.quality = static_cast<int>(quality);
        at += xing::QualitySize;
    }
    tag.end = at;
    return tag;
}

// VBRI, 32 bytes after the header (where MPEG 1 stereo has its Xing tag), all big-endian:
//   "VBRI"  version 2  delay 2  quality 2  bytes 4  frames 4  seek-table entries 2
//   entry scale 2  entry size 2 (bytes, 1 to 4)  frames per entry 2  then the seek table
constexpr std::size_t VbriOffset = HeaderSize + 32;
constexpr std::size_t VbriVersionAt = 4, VbriQualityAt = 8, VbriBytesAt = 10, VbriFramesAt = 14,
                      VbriEntriesAt = 18, VbriEntrySizeAt = 22, VbriFixedSize = 26;
constexpr std::uint32_t VbriVersion = 1; // the only one Fraunhofer's encoder wrote
constexpr std::uint32_t VbriMaxEntrySize = 4;

std::optional<InfoTag> parseVbri(Bytes frame, InfoFrameLayout& layout) {
    if (!textAt(frame, VbriOffset, "VBRI") || !fits(frame, VbriOffset, VbriFixedSize))
        return std::nullopt;
    const Bytes vbri = frame.subspan(VbriOffset);
    if (bigEndian(vbri, VbriVersionAt, 2) != VbriVersion)
        return std::nullopt;
    const std::uint32_t entries = bigEndian(vbri, VbriEntriesAt, 2);
    const std::uint32_t entrySize = bigEndian(vbri, VbriEntrySizeAt, 2);
    if (entries > 0 && (entrySize == 0 || entrySize > VbriMaxEntrySize))
        return std::nullopt;
    // At most 65535 entries of 4 bytes: no overflow.
    if (!fits(vbri, VbriFixedSize, std::size_t{entries} * entrySize))
        return std::nullopt;

    InfoTag tag;
    tag.type = "VBRI";
    tag.frames = bigEndian(vbri, VbriFramesAt, 4);
    tag.bytes = bigEndian(vbri, VbriBytesAt, 4);
    tag.toc = entries > 0;
    tag.quality = static_cast<int>(bigEndian(vbri, VbriQualityAt, 2));
    layout.vbri = true;
    layout.tagAt = VbriOffset;
    layout.framesAt = VbriOffset + VbriFramesAt;
    layout.bytesAt = VbriOffset + VbriBytesAt;
    return tag;
}

constexpr int LowpassUnitHz = 100;
// Revision 0 is what lame and ffmpeg write, 1 the only other one documented. The byte after an
// old lame's longer version text ("LAME3.88 (beta)"), which has no extension, is printable
// ASCII and so has a high nibble of 2 or more.
constexpr int MaxRevision = 1;

constexpr std::array<std::string_view, 16> VbrMethods{
    "unknown",    "CBR",        "ABR",     "VBR rh",  "VBR mtrh", "VBR mt",  "VBR",     "unknown",
    "CBR 2-pass", "ABR 2-pass", "unknown", "unknown", "unknown",  "unknown", "unknown", "unknown",
};
static_assert(VbrMethods[4] == "VBR mtrh" && VbrMethods[8] == "CBR 2-pass" && VbrMethods[9] == "ABR 2-pass");

bool isPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F;
}
bool isLetter(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The encoder's name when the 9 bytes read as one: a letter first, printable ASCII after it,
// and only NULs behind the text ("LAME3.100", "Lavc59.37", "Lavf" and 5 NULs, "Lavf lame").
// Anything else is taken for audio data or another encoder's bytes, not a LAME extension.
std::optional<std::string> encoderName(Bytes name) {
    if (!isLetter(name.front()))
        return std::nullopt;
    const auto textEnd = std::find_if_not(name.begin(), name.end(), isPrintable);
    if (!std::all_of(textEnd, name.end(), [](std::uint8_t byte) { return byte == 0; }))
        return std::nullopt;
    std::string text(name.begin(), textEnd);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// FFmpeg's muxer takes the CRC over the frame's first 190 bytes wherever its tag ends, its own
// CRC field still 0, and 0 for the bytes past the end of a shorter frame. That is LAME's rule
// where the Xing tag stands at 36 (MPEG 1 stereo), and another elsewhere (mono, MPEG 2 and 2.5).
constexpr std::size_t FfmpegCrcBytes = 190;

std::uint16_t ffmpegTagCrc(Bytes frame, std::size_t crcAt) {
    std::array<std::uint8_t, FfmpegCrcBytes> bytes{};
    std::copy_n(frame.begin(), std::min(frame.size(), bytes.size()), bytes.begin());
    for (std::size_t at = crcAt; at < crcAt + 2 && at < bytes.size(); ++at)
        bytes[at] = 0;
    return lameTagCrc(bytes);
}

std::optional<EncoderTag> parseLameExtension(Bytes frame, std::size_t offset, InfoFrameLayout& layout) {
    if (!fits(frame, offset, lame::Size))
        return std::nullopt;
    const Bytes extension = frame.subspan(offset, lame::Size);
    std::optional<std::string> name = encoderName(extension.first(lame::NameSize));
    if (!name || extension[lame::MethodAt] >> 4 > MaxRevision)
        return std::nullopt;

    EncoderTag tag;
    tag.name = std::move(*name);
    tag.vbrMethod = VbrMethods[extension[lame::MethodAt] & 0x0F];
    if (extension[lame::LowpassAt] != 0)
        tag.lowpassHz = extension[lame::LowpassAt] * LowpassUnitHz;
    const std::uint32_t delayAndPadding = bigEndian(extension, lame::DelayAt, lame::DelaySize);
    tag.encoderDelay = static_cast<int>(delayAndPadding >> 12);
    tag.encoderPadding = static_cast<int>(delayAndPadding & 0xFFF);
    tag.musicLength = bigEndian(extension, lame::MusicLengthAt, lame::MusicLengthSize);
    tag.musicCrc = static_cast<std::uint16_t>(bigEndian(extension, lame::MusicCrcAt, lame::MusicCrcSize));
    const std::size_t crcAt = offset + lame::TagCrcAt;
    const auto stored = static_cast<std::uint16_t>(bigEndian(frame, crcAt, lame::TagCrcSize));
    layout.lameAt = offset;
    layout.ffmpegTagCrc = lameTagCrc(frame.first(crcAt)) != stored && ffmpegTagCrc(frame, crcAt) == stored;
    tag.tagCrcOk = lameTagCrc(frame.first(crcAt)) == stored || layout.ffmpegTagCrc;
    return tag;
}

} // namespace

InfoFrameTags parseInfoFrame(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    InfoFrameTags tags;
    if (shape.layer != 3)
        return tags;
    if (std::optional<XingTag> found = parseXing(frame, xingTagOffset(shape))) {
        tags.info = std::move(found->info);
        tags.layout = found->layout;
        tags.encoder = parseLameExtension(frame, found->end, tags.layout);
    } else {
        tags.info = parseVbri(frame, tags.layout);
    }
    return tags;
}

std::uint16_t ffmpegLameTagCrc(std::span<const std::uint8_t> frame, std::size_t crcAt) {
    return ffmpegTagCrc(frame, crcAt);
}

std::uint16_t lameTagCrc(std::span<const std::uint8_t> bytes) {
    return crc16Arc(bytes);
}

} // namespace mpeg
