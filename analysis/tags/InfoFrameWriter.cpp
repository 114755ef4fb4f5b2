#include "analysis/tags/InfoFrameWriter.h"

#include "analysis/format/FrameShape.h"
#include "analysis/tags/InfoFrame.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace mpeg {

namespace {

// "Xing", flags, frames, bytes, the seek table (InfoFrame.h): what the made frame holds after its
// side information. No quality field and no LAME extension: nothing that the stream does not tell.
constexpr std::uint32_t FramesBytesToc = xing::FramesFlag | xing::BytesFlag | xing::TocFlag;
constexpr std::size_t XingFieldsSize = xing::IdSize + xing::FlagsSize + 2 * xing::CountSize + xing::TocSize;
// Room after the fields where a LAME tag would stand, left zero: LAME's decoder takes encoder delay
// and padding from there whether a tag stands there or not, and zeros mean none.
constexpr std::size_t LameTagRoom = lame::Size;

// The header of the made frame at `bitrateIndex`, from the audio frame's version, layer, sampling
// rate, copyright, original and emphasis bits.
std::uint32_t xingHeader(std::uint32_t audioHeader, ChannelMode mode, int bitrateIndex) {
    constexpr std::uint32_t Kept = maskOf(field::Sync11) | maskOf(field::VersionCode) | maskOf(field::Layer) |
                                   maskOf(field::SampleRateIndex) | maskOf(field::Copyright) |
                                   maskOf(field::Original) | maskOf(field::Emphasis);
    // The protection bit set means no CRC.
    return (audioHeader & Kept) | maskOf(field::Protection) |
           static_cast<std::uint32_t>(bitrateIndex) << field::BitrateIndex.shift |
           static_cast<std::uint32_t>(mode) << field::Mode.shift;
}

} // namespace

void putBigEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

std::vector<std::uint8_t> makeXingFrame(std::uint32_t audioHeader, ChannelMode mode, std::uint32_t frames,
                                        std::uint32_t bytes, const SeekTable& toc) {
    constexpr int FirstIndex = 1;
    constexpr int LastIndex = 14;
    for (int index = FirstIndex; index <= LastIndex; ++index) {
        const std::uint32_t word = xingHeader(audioHeader, mode, index);
        const std::optional<FrameShape> shape = frameShapeOf(word);
        if (!shape || shape->layer != 3)
            return {};
        const std::size_t xingAt = xingTagOffset(*shape);
        if (static_cast<std::size_t>(shape->length) < xingAt + XingFieldsSize + LameTagRoom)
            continue;
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(shape->length), 0);
        putBigEndian(frame, 0, word, HeaderSize);
        constexpr std::string_view Id = "Xing";
        std::copy(Id.begin(), Id.end(), frame.begin() + static_cast<std::ptrdiff_t>(xingAt));
        std::size_t at = xingAt + xing::IdSize;
        putBigEndian(frame, at, FramesBytesToc, xing::FlagsSize);
        putBigEndian(frame, at += xing::FlagsSize, frames, xing::CountSize);
        putBigEndian(frame, at += xing::CountSize, bytes, xing::CountSize);
        std::copy(toc.begin(), toc.end(), frame.begin() + static_cast<std::ptrdiff_t>(at + xing::CountSize));
        return frame;
    }
    return {};
}

} // namespace mpeg
