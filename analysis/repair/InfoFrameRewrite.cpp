#include "analysis/repair/InfoFrameRewrite.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/checksum/Crc16Arc.h"
#include "analysis/repair/RepairCode.h"
#include "analysis/repair/RepairWords.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/tags/InfoFrameWriter.h"

#include <algorithm>
#include <span>

namespace mpeg {

namespace {

// Where the fields of the LAME extension stand, from its first byte (InfoFrame.cpp reads them).
constexpr std::size_t MusicLengthAt = 28, MusicCrcAt = 32, TagCrcAt = 34;
constexpr std::size_t CountSize = 4, TocSize = 100;

} // namespace

InfoFrameRewrite rewriteInfoFrame(const RepairSurvey::InfoFrame& frame, const RepairedStream& stream,
                                  const OriginalAudio& original) {
    InfoFrameRewrite result;
    if (!frame.tags.info)
        return result;
    const InfoTag& tag = *frame.tags.info;
    const InfoFrameLayout& layout = frame.tags.layout;
    std::vector<std::uint8_t> bytes = frame.bytes;
    std::vector<Sentence> changed;
    const auto frames = static_cast<std::uint32_t>(stream.frames);
    const auto streamBytes = static_cast<std::uint32_t>(stream.bytes());
    // Fraunhofer's encoder counts its VBRI frame among the frames, as readers of VBRI expect: the
    // copy's count keeps to that unless the original counted the audio frames alone.
    const bool countsItself =
        tag.type == "VBRI" && tag.frames && static_cast<std::int64_t>(*tag.frames) != original.frames;
    const std::uint32_t counted = frames + (countsItself ? 1 : 0);
    if (tag.frames && layout.framesAt && *tag.frames != counted) {
        putBigEndian(bytes, *layout.framesAt, counted, CountSize);
        changed.push_back(
            Sentence(repairwords::FrameCount).number("from", *tag.frames).number("to", counted));
    }
    if (tag.bytes && layout.bytesAt && *tag.bytes != streamBytes) {
        putBigEndian(bytes, *layout.bytesAt, streamBytes, CountSize);
        changed.push_back(
            Sentence(repairwords::ByteCount).number("from", *tag.bytes).number("to", streamBytes));
    }
    if (layout.tocAt && *layout.tocAt + TocSize <= bytes.size() &&
        !stream.agrees(std::span(bytes).subspan(*layout.tocAt, TocSize))) {
        const SeekTable toc = stream.seekTable();
        std::copy(toc.begin(), toc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(*layout.tocAt));
        changed.emplace_back(repairwords::SeekTable);
    }
    const std::optional<EncoderTag>& encoder = frame.tags.encoder;
    if (encoder && layout.lameAt) {
        const std::size_t lame = *layout.lameAt;
        if (encoder->musicLength != 0 && encoder->musicLength != streamBytes) {
            putBigEndian(bytes, lame + MusicLengthAt, streamBytes, CountSize);
            changed.emplace_back(repairwords::MusicLength);
        }
        const bool musicCrcFails = original.musicCrc && *original.musicCrc != encoder->musicCrc;
        const std::size_t crcAt = lame + TagCrcAt;
        if (encoder->tagCrcOk) {
            const bool framesLost = original.cutFrameDropped || (tag.frames && *tag.frames > frames + 1);
            if (musicCrcFails && framesLost && !changed.empty()) {
                putBigEndian(bytes, lame + MusicCrcAt, *original.musicCrc, 2);
                changed.emplace_back(repairwords::MusicCrcRetaken);
                result.musicCrcRetaken = true;
            } else if (musicCrcFails) {
                result.musicCrcKept = Sentence(repairwords::MusicCrcTells);
            }
            if (!changed.empty()) {
                const std::uint16_t crc = layout.ffmpegTagCrc ? ffmpegLameTagCrc(bytes, crcAt)
                                                              : crc16Arc(std::span(bytes).first(crcAt));
                putBigEndian(bytes, crcAt, crc, 2);
                changed.emplace_back(repairwords::LameTagCrc);
            }
        } else if (!changed.empty() && crcAt + 2 <= bytes.size()) {
            // A tag whose CRC failed keeps it. Where the counts were all that broke it, the CRC holds
            // again over the counts rewritten: the tag is the encoder's once more, and so is what
            // its music CRC says.
            const auto stored = static_cast<std::uint16_t>(bytes[crcAt] << 8 | bytes[crcAt + 1]);
            result.tagCrcRestored =
                stored == crc16Arc(std::span(bytes).first(crcAt)) || stored == ffmpegLameTagCrc(bytes, crcAt);
            if (result.tagCrcRestored && musicCrcFails)
                result.musicCrcRevealed = true;
        }
    }
    if (changed.empty())
        return result;
    Sentence reason(repairCodeRow(RepairCode::RewriteInfoFrame).reason);
    reason.text("type", tag.type)
        .number("frames", frames)
        .number("bytes", streamBytes)
        .list("changed", std::move(changed));
    if (result.tagCrcRestored)
        reason.text("restored", {});
    result.bytes = std::move(bytes);
    result.reason = std::move(reason);
    return result;
}

} // namespace mpeg
