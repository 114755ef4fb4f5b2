// libFuzzer target: the input is a file image.
//
// - The trailing tags found in it lie between the audio's start (after a leading ID3v2 tag, or
//   taken from the first byte) and its end, one after the other up to the end, each kind once;
//   every read the search makes is at most 32 bytes and inside that range. An APE tag begins
//   where something confirms it.
// - An ID3v2 header at its start has a syncsafe size, or in ID3v2.3 a plain one where a size
//   byte's top bit rules syncsafe out.
// - The info-frame tags read from its start (as the frame of its first 4 bytes, or of a fixed
//   header when they are none) keep to the image's bytes, which the sanitizers watch, and hold
//   only values that their fields can give; so does the frame CRC check.
#include "analysis/format/FrameCrc.h"
#include "analysis/format/FrameShape.h"
#include "analysis/tags/Id3v2Tag.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/tags/TrailingTags.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

namespace {

using namespace mpeg;

void require(bool condition) {
    if (!condition)
        std::abort();
}

// The kind of a tag type: each may stand behind the audio once.
std::string kindOf(const std::string& type) {
    if (type == "ID3v1" || type == "ID3v1.1")
        return "ID3v1";
    if (type == "APEv1" || type == "APEv2")
        return "APE";
    require(type == "Lyrics3v2" || type == "ID3v2.4");
    return type;
}

// Where the audio starts: after a leading ID3v2 tag, as in a real file; else at 0 for a frame
// header's 0xFF and, for a first byte below 16, that many sixteenths into the image.
std::int64_t audioStartOf(std::span<const std::uint8_t> image) {
    const auto size = static_cast<std::int64_t>(image.size());
    if (const std::optional<Id3v2Header> id3v2 = parseId3v2Header(image))
        return std::min(id3v2->totalSize, size);
    return !image.empty() && image[0] < 16 ? image[0] * size / 16 : 0;
}

std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
           std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// An APE tag is taken only where something confirms where it begins. Without a header, the items
// its footer's size leaves room for hold its item count. With one, the tag begins with that
// header (its signature, a version and the flag that says it is the header): where the footer's
// size and count fit, at the place they give; else it is the nearest header before the footer,
// not further than 1 MiB from it.
bool apeHeaderAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at + 32 > bytes.size() ||
        !std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at) + 8, "APETAGEX"))
        return false;
    const std::uint32_t version = littleEndian32(bytes, at + 8);
    return (version == 1000 || version == 2000) && (littleEndian32(bytes, at + 20) & 1u << 29) != 0;
}

void requireConfirmedApe(std::span<const std::uint8_t> tag) {
    require(tag.size() >= 32);
    const auto footer = tag.subspan(tag.size() - 32);
    const std::uint32_t size = littleEndian32(footer, 12), items = littleEndian32(footer, 16);
    const bool header = (littleEndian32(footer, 20) & 1u << 31) != 0;
    const auto itemBytes = static_cast<std::int64_t>(size) - 32;
    const auto itemCount = static_cast<std::int64_t>(items);
    const bool sizeFits = itemBytes >= 0 && itemCount * 10 <= itemBytes && (itemCount > 0 || itemBytes == 0);
    if (!header) {
        require(sizeFits && tag.size() == size);
        return;
    }
    require(tag.size() >= 64 && apeHeaderAt(tag, 0));
    if (sizeFits && tag.size() == std::uint64_t{size} + 32)
        return;
    require(tag.size() - 32 <= (std::size_t{1} << 20));
    for (std::size_t at = 1; at + 64 <= tag.size(); ++at)
        require(!apeHeaderAt(tag, at));
}

// An ID3v2 header's size: syncsafe (28 bits), or a plain 32-bit number only in ID3v2.3 and only
// where a size byte's top bit rules syncsafe out.
void checkId3v2Header(std::span<const std::uint8_t> image) {
    const std::optional<Id3v2Header> header = parseId3v2Header(image);
    if (!header)
        return;
    require(image.size() >= 10 && header->majorVersion >= 2 && header->majorVersion <= 4);
    const bool topBit =
        std::any_of(image.begin() + 6, image.begin() + 10, [](std::uint8_t b) { return b >= 0x80; });
    require(header->syncsafe == !topBit && (header->syncsafe || header->majorVersion == 3));
    const std::int64_t body =
        header->totalSize - 10 - (header->majorVersion == 4 && (image[5] & 0x10) ? 10 : 0);
    require(body >= 0 && body <= (header->syncsafe ? 0x0FFFFFFF : 0xFFFFFFFFLL));
}

void checkTrailingTags(std::span<const std::uint8_t> image) {
    const auto fileSize = static_cast<std::int64_t>(image.size());
    const std::int64_t audioStart = audioStartOf(image);
    const ReadAt readAt = [&](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        require(count <= 32 && offset >= audioStart && offset <= fileSize &&
                static_cast<std::int64_t>(count) <= fileSize - offset);
        std::copy_n(image.begin() + offset, count, destination);
        return count;
    };
    const TrailingTags found = findTrailingTags(readAt, fileSize, audioStart);

    require(found.audioEnd >= audioStart && found.audioEnd <= fileSize);
    std::int64_t at = found.audioEnd;
    std::set<std::string> kinds;
    for (const TagInfo& tag : found.tags) {
        require(tag.offset == at && tag.size > 0 && tag.size <= fileSize - at);
        require(kinds.insert(kindOf(tag.type)).second);
        if (kindOf(tag.type) == "ID3v1")
            require(tag.size == 128);
        if (kindOf(tag.type) == "APE")
            requireConfirmedApe(
                image.subspan(static_cast<std::size_t>(tag.offset), static_cast<std::size_t>(tag.size)));
        at += tag.size;
    }
    require(at == fileSize);
}

// Layer III headers of each side-information size, one with a CRC.
constexpr std::array<std::uint32_t, 5> FixedHeaders{
    0xFFFB9000, // MPEG 1 stereo
    0xFFFB90C0, // MPEG 1 mono
    0xFFF380C0, // MPEG 2 mono
    0xFFE38000, // MPEG 2.5 stereo
    0xFFFA9000, // MPEG 1 stereo with CRC
};

bool isPrintable(char c) {
    return c >= 0x20 && c < 0x7F;
}

void checkInfoFrame(std::span<const std::uint8_t> image) {
    std::optional<FrameShape> shape;
    if (image.size() >= 4)
        shape = frameShapeOf(headerWord(image.data()));
    if (!shape)
        shape = frameShapeOf(FixedHeaders[image.empty() ? 0 : image.back() % FixedHeaders.size()]);
    require(shape.has_value());

    const InfoFrameTags tags = parseInfoFrame(image, *shape);
    if (shape->layer != 3)
        require(!tags.info && !tags.encoder);
    if (tags.info) {
        const std::string& type = tags.info->type;
        require(type == "Xing" || type == "Info" || type == "VBRI");
        // The identifier and the flags or the fixed fields are inside the image.
        require(image.size() >=
                (type == "VBRI" ? 36u + 26u : 4u + static_cast<std::size_t>(sideInfoSize(*shape)) + 8u));
        require(!tags.info->quality || *tags.info->quality >= 0);
    }
    if (tags.encoder) {
        require(tags.info && tags.info->type != "VBRI");
        const std::string& name = tags.encoder->name;
        require(!name.empty() && name.size() <= 9 && std::all_of(name.begin(), name.end(), isPrintable));
        require(name.back() != ' ');
        const std::optional<int> lowpass = tags.encoder->lowpassHz;
        require(!lowpass || (*lowpass >= 100 && *lowpass <= 25500 && *lowpass % 100 == 0));
        require(tags.encoder->encoderDelay >= 0 && tags.encoder->encoderDelay <= 4095);
        require(tags.encoder->encoderPadding >= 0 && tags.encoder->encoderPadding <= 4095);
        require(!tags.encoder->vbrMethod.empty());
    }

    const std::optional<bool> crc = layer3CrcMatches(image, *shape);
    const bool checkable = shape->crc && shape->layer == 3 &&
                           image.size() >= 6u + static_cast<std::size_t>(sideInfoSize(*shape));
    require(crc.has_value() == checkable);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    checkTrailingTags(image);
    checkId3v2Header(image);
    checkInfoFrame(image);
    return 0;
}
