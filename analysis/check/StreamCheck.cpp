#include "analysis/check/StreamCheck.h"

#include "analysis/check/EncoderLowpass.h"
#include "analysis/format/HeaderLayout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

namespace mpeg {

namespace {

using Check = std::optional<Finding> (*)(const StreamInfo&);

// "1 frame", "2 frames"; "1 sync loss", "2 sync losses".
std::string timesText(std::int64_t count, std::string_view what) {
    // "1 sync loss", "2 sync losses"; "1 frame", "2 frames".
    const std::string_view plural = what.ends_with('s') ? "es" : "s";
    return std::to_string(count) + " " + std::string(what) + std::string(count == 1 ? "" : plural);
}

std::optional<Finding> noAudio(const StreamInfo& info) {
    // A file of another format says so more precisely.
    if (info.frames > 0 || info.otherFormat)
        return std::nullopt;
    // An info frame alone promises a stream that is not there.
    if (info.firstFrameOffset)
        return Finding{{},
                       {},
                       info.firstFrameOffset,
                       1,
                       "the " + (info.info ? info.info->type : std::string("first")) + " frame at " +
                           std::to_string(*info.firstFrameOffset) + " is followed by no audio frame"};
    return Finding{{}, {}, std::nullopt, 1, "no MPEG audio frame that the frames after it confirm"};
}

std::optional<Finding> notMpegAudio(const StreamInfo& info) {
    if (!info.otherFormat)
        return std::nullopt;
    return Finding{{}, {}, 0, 1, "the file is " + *info.otherFormat + ", not MPEG audio"};
}

std::optional<Finding> syncLoss(const StreamInfo& info) {
    const Occurrences& breaks = info.chainBreaks;
    if (breaks.count == 0 || !breaks.first)
        return std::nullopt;
    return Finding{{},
                   {},
                   breaks.first,
                   breaks.count,
                   bytesText(info.firstBreakSkipped) + " skipped at " + std::to_string(*breaks.first) + "; " +
                       timesText(breaks.count, "sync loss") + " in all"};
}

std::optional<Finding> truncatedFrame(const StreamInfo& info) {
    if (!info.truncatedFrameOffset)
        return std::nullopt;
    const std::int64_t offset = *info.truncatedFrameOffset;
    return Finding{{},
                   {},
                   offset,
                   1,
                   "the frame at " + std::to_string(offset) +
                       " is cut short: " + bytesText(info.audioEnd - offset) + " of it are there"};
}

std::optional<Finding> crcMismatch(const StreamInfo& info) {
    if (info.crc.failed == 0)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstCrcFailure,
                   info.crc.failed,
                   std::to_string(info.crc.failed) + " of " + std::to_string(info.crc.checked) +
                       " protected frames fail their CRC-16"};
}

std::optional<Finding> reservoirUnderflow(const StreamInfo& info) {
    const Occurrences& underflows = info.reservoirUnderflows;
    if (underflows.count == 0)
        return std::nullopt;
    return Finding{
        {},
        {},
        underflows.first,
        underflows.count,
        timesText(underflows.count, "Layer III frame") + (underflows.count == 1 ? " reaches" : " reach") +
            " back into the bit reservoir further than the frames before hold (a cut or a splice); "
            "the first at " +
            std::to_string(underflows.first.value_or(0))};
}

std::optional<Finding> startsMidStream(const StreamInfo& info) {
    const Occurrences& leading = info.midStreamStart;
    if (leading.count == 0)
        return std::nullopt;
    return Finding{{},
                   {},
                   leading.first,
                   leading.count,
                   "the stream starts inside an encoded stream: the first " +
                       (leading.count == 1 ? std::string("frame reaches")
                                           : std::to_string(leading.count) + " frames reach") +
                       " back into data that is not in the file"};
}

std::optional<Finding> damagedFrame(const StreamInfo& info) {
    const Occurrences& damaged = info.damagedFrames;
    if (damaged.count == 0)
        return std::nullopt;
    return Finding{{},
                   {},
                   damaged.first,
                   damaged.count,
                   timesText(damaged.count, "Layer III frame") + (damaged.count == 1 ? " holds" : " hold") +
                       " main data that cannot be decoded as the side information says; the first, " +
                       info.firstDamage};
}

std::optional<Finding> leadingJunk(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.skippedBeforeFirstFrame == 0 || info.leadingPadding)
        return std::nullopt;
    const std::int64_t start = *info.firstFrameOffset - info.skippedBeforeFirstFrame;
    std::string message = bytesText(info.skippedBeforeFirstFrame) +
                          " that are neither tag nor frame before "
                          "the first frame at " +
                          std::to_string(*info.firstFrameOffset);
    if (info.rejectedSyncs.count > 0)
        message += "; " + timesText(info.rejectedSyncs.count, "false sync") + " rejected";
    return Finding{{}, {}, start, 1, std::move(message)};
}

std::optional<Finding> trailingJunk(const StreamInfo& info) {
    if (!info.trailingLoss || info.trailingPadding)
        return std::nullopt;
    const SyncLoss& last = *info.trailingLoss;
    return Finding{{},
                   {},
                   last.offset,
                   1,
                   bytesText(last.skipped) + " that are neither tag nor frame after the last frame, from " +
                       std::to_string(last.offset)};
}

// The Xing/VBRI frame count against the audio frames walked.
std::optional<std::int64_t> infoFrameCount(const StreamInfo& info) {
    if (!info.info || !info.info->frames)
        return std::nullopt;
    return static_cast<std::int64_t>(*info.info->frames);
}

// The bytes from the first byte of the info frame to the end of the last frame: what encoders
// write as the stream's bytes.
std::int64_t streamBytes(const StreamInfo& info) {
    return info.framesEnd - info.firstFrameOffset.value_or(info.framesEnd);
}

// An info frame that counts itself among the frames says one frame more than the audio holds,
// and its byte count, where it gives one, is that of the whole stream. Where the bytes disagree
// too, a frame is missing or cut short, which the count mismatch tells.
bool countsItself(const StreamInfo& info, std::int64_t counted) {
    return counted == info.frames + 1 &&
           (!info.info->bytes || static_cast<std::int64_t>(*info.info->bytes) == streamBytes(info));
}

std::optional<Finding> infoFrameCountsItself(const StreamInfo& info) {
    const auto counted = infoFrameCount(info);
    if (!counted || !countsItself(info, *counted))
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "the " + info.info->type + " frame counts " + std::to_string(*counted) +
                       " frames, itself included; the walk found " + std::to_string(info.frames) +
                       " audio frames"};
}

std::optional<Finding> infoFrameCountMismatch(const StreamInfo& info) {
    const auto counted = infoFrameCount(info);
    if (!counted || *counted == info.frames || countsItself(info, *counted))
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "the " + info.info->type + " frame counts " + std::to_string(*counted) +
                       " frames; the walk found " + std::to_string(info.frames) + " audio frames"};
}

std::optional<Finding> infoBytesMismatch(const StreamInfo& info) {
    if (!info.info || !info.info->bytes || !info.firstFrameOffset)
        return std::nullopt;
    const std::int64_t stream = streamBytes(info);
    if (static_cast<std::int64_t>(*info.info->bytes) == stream)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "the " + info.info->type + " frame gives " + bytesText(*info.info->bytes) +
                       "; the stream from it to the end of the last frame has " + bytesText(stream)};
}

std::optional<Finding> lameTagCrcMismatch(const StreamInfo& info) {
    if (!info.encoder || info.encoder->tagCrcOk)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "the CRC-16 of the " +
                       (info.encoder->name.empty() ? std::string("LAME") : info.encoder->name) +
                       " tag does not match the info frame's bytes"};
}

std::string hex16(std::uint16_t value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", static_cast<unsigned>(value));
    return text.data();
}

std::optional<Finding> musicCrcMismatch(const StreamInfo& info) {
    // A tag whose own CRC fails vouches for none of its fields.
    if (!info.musicCrc || !info.encoder || !info.encoder->tagCrcOk ||
        *info.musicCrc == info.encoder->musicCrc)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "the music CRC of the " +
                       (info.encoder->name.empty() ? std::string("LAME") : info.encoder->name) + " tag is " +
                       hex16(info.encoder->musicCrc) + ", the audio frames give " + hex16(*info.musicCrc) +
                       ": they are not the bytes the encoder wrote"};
}

// "16.5 kHz".
std::string kiloHertzText(int hz) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%.1f kHz", hz / 1000.0);
    return text.data();
}

// A band limit that the ear would miss does not count: bandwidths of 20 kHz and more (LAME's
// 320 kbit/s lowpass, Opus's full band, V0 at 48 kHz) are what genuine encodes of wideband music
// keep.
constexpr int FullBandHz = 20000;
// The edge stands well below the encoder's ceiling: a tenth of it and more.
constexpr double BandLimitMargin = 0.1;
// Evidence of a few seconds of loud audio at least; shorter files say nothing.
constexpr double BandLimitSeconds = 4.0;

// The edge is judged against the lowpass of an encoder that is known: LAME (or FFmpeg's
// libmp3lame) by its tag. Without one the encoder is not known, nor its lowpass: old encoders
// stopped at 11 to 16 kHz where LAME keeps 17 kHz and more.
std::optional<Finding> bandLimitedSource(const StreamInfo& info) {
    if (!info.bandwidth || !info.bandwidth->sharpEdge || info.bandwidth->loudSeconds < BandLimitSeconds ||
        !info.encoder)
        return std::nullopt;
    const std::optional<EncoderLowpass> lowpass = encoderLowpass(info);
    if (!lowpass)
        return std::nullopt;
    const int ceiling = codedCeilingHz(info, *lowpass);
    const int audio = info.bandwidth->audioHz;
    if (audio >= FullBandHz || audio >= (1.0 - BandLimitMargin) * ceiling)
        return std::nullopt;
    return Finding{
        {},
        {},
        std::nullopt,
        1,
        "the audio stops at a sharp edge at " + kiloHertzText(audio) + ", well below the " +
            kiloHertzText(lowpass->hz) + " lowpass the encoder used (" +
            (lowpass->source == EncoderLowpass::Source::LameTag ? "its LAME tag" : "by its bitrate") +
            "): the source was band-limited before this encoding (an earlier lossy encoding, or "
            "a low-pass filter)"};
}

std::optional<Finding> vbrWithoutInfoFrame(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.bitrateMode != BitrateMode::Vbr || info.info)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "a VBR stream (" + std::to_string(info.minBitrate) + " to " +
                       std::to_string(info.maxBitrate) +
                       " kbit/s) without a Xing or VBRI frame: players guess its duration"};
}

std::optional<Finding> streamChanges(const StreamInfo& info) {
    if (info.streamChanges.count == 0)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.streamChanges.first,
                   info.streamChanges.count,
                   "frames of another version, layer or sampling rate follow the stream at " +
                       std::to_string(info.streamChanges.first.value_or(0)) + "; " +
                       timesText(info.streamChanges.count, "change") + " in all"};
}

std::optional<Finding> id3v2SizePastEnd(const StreamInfo& info) {
    if (!info.id3v2PastEnd)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.id3v2PastEnd,
                   1,
                   "the ID3v2 header at " + std::to_string(*info.id3v2PastEnd) +
                       " gives a size that runs past the end of the file"};
}

std::optional<Finding> freeFormat(const StreamInfo& info) {
    if (info.frames == 0 || info.bitrateMode != BitrateMode::FreeFormat)
        return std::nullopt;
    return Finding{{},
                   {},
                   info.firstFrameOffset,
                   1,
                   "a free-format stream of " + std::to_string(info.averageBitrate) + " kbit/s"};
}

std::optional<Finding> modeChanges(const StreamInfo& info) {
    const auto used = std::count_if(info.modeFrames.begin(), info.modeFrames.end(),
                                    [](std::int64_t frames) { return frames > 0; });
    if (used < 2)
        return std::nullopt;
    std::string message;
    for (int mode = 0; mode < static_cast<int>(info.modeFrames.size()); ++mode) {
        const std::int64_t frames = info.modeFrames[static_cast<std::size_t>(mode)];
        if (frames == 0)
            continue;
        message += (message.empty() ? "" : ", ") + std::string(modeName(static_cast<ChannelMode>(mode))) +
                   " in " + timesText(frames, "frame");
    }
    return Finding{{}, {}, std::nullopt, 1, "the channel mode changes: " + message};
}

std::optional<Finding> multipleId3v2(const StreamInfo& info) {
    const std::int64_t count = info.id3v2Count;
    if (count < 2)
        return std::nullopt;
    return Finding{{}, {}, 0, count, std::to_string(count) + " ID3v2 tags"};
}

std::optional<Finding> noGaplessInfo(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.firstFrame.layer != 3 || info.encoder)
        return std::nullopt;
    return Finding{{},
                   {},
                   std::nullopt,
                   1,
                   "no encoder delay and padding: gapless players cannot cut the encoder's silence"};
}

std::optional<Finding> riffWrapped(const StreamInfo& info) {
    if (!info.riffData)
        return std::nullopt;
    // A data chunk whose bytes the file does not hold (its header the file's last bytes) has no
    // offset inside the file to point to.
    if (*info.riffData >= info.audioEnd)
        return Finding{{}, {}, std::nullopt, 1, "MPEG audio inside a RIFF/WAVE file, its data chunk empty"};
    return Finding{{},
                   {},
                   info.riffData,
                   1,
                   "MPEG audio inside a RIFF/WAVE file, its data chunk at " + std::to_string(*info.riffData)};
}

struct Code {
    std::string_view code;
    Severity severity;
    Check check;
    // What the code means, in a few English words that follow the code in the manual.
    std::string_view description;
};

// Every code the check gives, errors first. Scripts rely on these strings: add, never rename.
constexpr std::array<Code, 24> Codes{{
    // {code, severity, the function that finds it, what it means}
    {"no-audio", Severity::Error, noAudio,
     "no audio frame that the frames after it confirm (an info frame alone holds no audio)"},
    {"not-mpeg-audio", Severity::Error, notMpegAudio,
     "a file of another format, named in the message: RIFF/WAVE holding anything but MPEG audio, Ogg, "
     "FLAC, MP4, AAC in ADTS frames, ELF, ..."},
    {"sync-loss", Severity::Error, syncLoss, "the chain of frames broke and went on later"},
    {"truncated-frame", Severity::Error, truncatedFrame, "the last frame is cut short"},
    {"crc-mismatch", Severity::Error, crcMismatch, "protected frames whose CRC-16 fails"},
    {"reservoir-underflow", Severity::Error, reservoirUnderflow,
     "a Layer III frame's main_data_begin reaches back further than the frames before it hold: a cut or "
     "a splice inside the stream (at its start it is starts-mid-stream)"},
    {"damaged-frame", Severity::Error, damagedFrame,
     "with --deep: a Layer III frame whose scale factors and Huffman codes cannot be read as its side "
     "information says (bit errors, a splice, another stream's bytes); the message names the first "
     "frame, its granule and channel, and what failed"},
    {"leading-junk", Severity::Warning, leadingJunk,
     "bytes that are neither tag nor frame before the first frame"},
    {"trailing-junk", Severity::Warning, trailingJunk,
     "bytes that are neither tag nor frame after the last frame"},
    {"info-frame-counts-itself", Severity::Warning, infoFrameCountsItself,
     "the Xing/VBRI frame count is the audio frames plus one, and its byte count, where it gives one, "
     "that of the whole stream"},
    {"info-frame-count-mismatch", Severity::Warning, infoFrameCountMismatch,
     "the Xing/VBRI frame count is neither the audio frames nor one more"},
    {"info-bytes-mismatch", Severity::Warning, infoBytesMismatch,
     "the Xing/VBRI byte count is not the bytes from the first byte of the info frame to the end of the "
     "last frame, the span the encoders write"},
    {"lame-tag-crc-mismatch", Severity::Warning, lameTagCrcMismatch,
     "the CRC-16 of the LAME tag does not match the info frame's bytes"},
    {"music-crc-mismatch", Severity::Warning, musicCrcMismatch,
     "the LAME tag's music CRC (CRC-16 of the audio frames after the info frame, as the encoder wrote "
     "them) does not match the audio frames: bytes changed, frames lost or added"},
    {"vbr-without-info-frame", Severity::Warning, vbrWithoutInfoFrame,
     "a VBR stream without a Xing or VBRI frame, whose duration players guess"},
    {"stream-changes", Severity::Warning, streamChanges,
     "frames of another version, layer or sampling rate, or free format after table bitrates (or the "
     "other way round), follow the stream"},
    {"id3v2-size-past-end", Severity::Warning, id3v2SizePastEnd,
     "an ID3v2 header gives a size that runs past the end of the file"},
    {"starts-mid-stream", Severity::Warning, startsMidStream,
     "the stream starts inside an encoded stream: its first Layer III frames reach back into data that "
     "is not in the file, as after a cut at a frame boundary; at most they decode to silence"},
    {"band-limited-source", Severity::Warning, bandLimitedSource,
     "with --deep: the audio of a Layer III stream stops at a sharp edge (a plateau of content right "
     "below, nothing above, over its loud granules) well below the lowpass its encoder used: the source "
     "was band-limited before this encoding, by an earlier lossy encoding or a low-pass filter"},
    {"free-format", Severity::Info, freeFormat, "a stream in free format, whose headers give no bitrate"},
    {"mode-changes", Severity::Info, modeChanges, "the channel mode differs between audio frames"},
    {"multiple-id3v2", Severity::Info, multipleId3v2, "more than one ID3v2 tag in the file"},
    {"no-gapless-info", Severity::Info, noGaplessInfo,
     "a Layer III stream without encoder delay and padding"},
    {"riff-wrapped", Severity::Info, riffWrapped,
     "MPEG audio inside a RIFF/WAVE file, walked in its data chunk"},
}};

static_assert(Codes[0].code == "no-audio" && Codes[0].severity == Severity::Error);
// Errors before warnings before info, as findings and the manual list them; each code described.
static_assert(std::is_sorted(Codes.begin(), Codes.end(),
                             [](const Code& a, const Code& b) { return a.severity > b.severity; }));
static_assert(std::none_of(Codes.begin(), Codes.end(), [](const Code& c) { return c.description.empty(); }));

// The table without its check functions, as findingCodeTable() shows it.
constexpr std::array<FindingCode, Codes.size()> publicCodes() {
    std::array<FindingCode, Codes.size()> table{};
    for (std::size_t i = 0; i < Codes.size(); ++i)
        table[i] = {Codes[i].code, Codes[i].severity, Codes[i].description};
    return table;
}

constexpr auto PublicCodes = publicCodes();

constexpr std::array<std::string_view, 3> SeverityTexts{"info", "warning", "error"};
constexpr std::array<std::string_view, 3> VerdictTexts{"ok", "warnings", "errors"};

} // namespace

std::string_view severityText(Severity severity) {
    return SeverityTexts[static_cast<std::size_t>(severity)];
}

std::string bytesText(std::int64_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string_view verdictText(Verdict verdict) {
    return VerdictTexts[static_cast<std::size_t>(verdict)];
}

const Finding* StreamCheck::find(std::string_view code) const {
    const auto found =
        std::find_if(findings.begin(), findings.end(), [code](const Finding& f) { return f.code == code; });
    return found == findings.end() ? nullptr : &*found;
}

Severity severityOf(std::string_view code) {
    const auto found =
        std::find_if(Codes.begin(), Codes.end(), [code](const Code& entry) { return entry.code == code; });
    return found == Codes.end() ? Severity::Info : found->severity;
}

std::span<const FindingCode> findingCodeTable() {
    return PublicCodes;
}

std::vector<std::string_view> findingCodes() {
    std::vector<std::string_view> codes(Codes.size());
    std::transform(Codes.begin(), Codes.end(), codes.begin(), [](const Code& entry) { return entry.code; });
    return codes;
}

StreamCheck checkStream(const StreamInfo& info) {
    StreamCheck result;
    for (const Code& entry : Codes) {
        std::optional<Finding> finding = entry.check(info);
        if (!finding)
            continue;
        finding->code = entry.code;
        finding->severity = entry.severity;
        result.findings.push_back(std::move(*finding));
        if (entry.severity == Severity::Error)
            result.verdict = Verdict::Errors;
        else if (entry.severity == Severity::Warning && result.verdict == Verdict::Ok)
            result.verdict = Verdict::Warnings;
    }
    return result;
}

} // namespace mpeg
