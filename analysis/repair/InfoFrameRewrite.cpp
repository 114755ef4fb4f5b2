#include "analysis/repair/InfoFrameRewrite.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/checksum/Crc16Arc.h"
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
    std::vector<std::string> changed;
    const auto frames = static_cast<std::uint32_t>(stream.frames);
    const auto streamBytes = static_cast<std::uint32_t>(stream.bytes());
    // Fraunhofer's encoder counts its VBRI frame among the frames, as readers of VBRI expect: the
    // copy's count keeps to that unless the original counted the audio frames alone.
    const bool countsItself =
        tag.type == "VBRI" && tag.frames && static_cast<std::int64_t>(*tag.frames) != original.frames;
    const std::uint32_t counted = frames + (countsItself ? 1 : 0);
    if (tag.frames && layout.framesAt && *tag.frames != counted) {
        putBigEndian(bytes, *layout.framesAt, counted, CountSize);
        changed.push_back("frame count " + std::to_string(*tag.frames) + " to " + std::to_string(counted));
    }
    if (tag.bytes && layout.bytesAt && *tag.bytes != streamBytes) {
        putBigEndian(bytes, *layout.bytesAt, streamBytes, CountSize);
        changed.push_back("byte count " + std::to_string(*tag.bytes) + " to " + std::to_string(streamBytes));
    }
    if (layout.tocAt && *layout.tocAt + TocSize <= bytes.size() &&
        !stream.agrees(std::span(bytes).subspan(*layout.tocAt, TocSize))) {
        const SeekTable toc = stream.seekTable();
        std::copy(toc.begin(), toc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(*layout.tocAt));
        changed.emplace_back("seek table");
    }
    const std::optional<EncoderTag>& encoder = frame.tags.encoder;
    if (encoder && layout.lameAt) {
        const std::size_t lame = *layout.lameAt;
        if (encoder->musicLength != 0 && encoder->musicLength != streamBytes) {
            putBigEndian(bytes, lame + MusicLengthAt, streamBytes, CountSize);
            changed.emplace_back("music length");
        }
        const bool musicCrcFails = original.musicCrc && *original.musicCrc != encoder->musicCrc;
        const std::size_t crcAt = lame + TagCrcAt;
        if (encoder->tagCrcOk) {
            const bool framesLost = original.cutFrameDropped || (tag.frames && *tag.frames > frames + 1);
            if (musicCrcFails && framesLost && !changed.empty()) {
                putBigEndian(bytes, lame + MusicCrcAt, *original.musicCrc, 2);
                changed.emplace_back("music CRC (frames were lost)");
                result.musicCrcRetaken = true;
            } else if (musicCrcFails) {
                result.musicCrcKept =
                    "every frame the encoder counted is there, so the audio bytes changed: the "
                    "music CRC stays to say so";
            }
            if (!changed.empty()) {
                const std::uint16_t crc = layout.ffmpegTagCrc ? ffmpegLameTagCrc(bytes, crcAt)
                                                              : crc16Arc(std::span(bytes).first(crcAt));
                putBigEndian(bytes, crcAt, crc, 2);
                changed.emplace_back("LAME tag CRC");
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
    std::string reason = "the " + tag.type + " frame disagrees with the stream as repaired (" +
                         std::to_string(frames) + " audio frames, " + bytesText(streamBytes) + "): ";
    for (std::size_t i = 0; i < changed.size(); ++i)
        reason += (i == 0 ? "" : ", ") + changed[i];
    reason += " rewritten";
    if (result.tagCrcRestored)
        reason += "; the LAME tag's CRC holds again";
    result.bytes = std::move(bytes);
    result.reason = std::move(reason);
    return result;
}

} // namespace mpeg
