/*
 * Turns the figures of a finished walk into findings and a verdict. checkStream runs the check
 * function of each row of the Codes table over the same StreamInfo; a check gives nothing, or a
 * Finding with its offset, count and figures, and the row then adds the code, the severity and the
 * words of the message. The checks share no state and change nothing, so the order of the rows
 * decides just the order of the findings. The functions after the table hand its codes, severities
 * and wordings to callers.
 */
#include "analysis/check/StreamCheck.h"

#include "analysis/check/EncoderLowpass.h"
#include "analysis/format/HeaderLayout.h"
#include "analysis/layer3/Layer3MainData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

namespace mpeg {

namespace {

using Check = std::optional<Finding> (*)(const StreamInfo&);

// A finding of the code whose check found it: where it first occurs, how often, and the figures
// of its message (the code's row below has the words).
Finding found(std::optional<std::int64_t> offset, std::int64_t count, Sentence figures) {
    // The two empty braces are the code and the severity, which checkStream fills in from the
    // table row. No check names its own code, so a function and its row cannot disagree about it.
    return Finding{{}, {}, offset, count, std::move(figures)};
}

// Two cases share this code. After a lone first frame the finding points to it and carries "at";
// without such a frame it has neither offset nor figures, and the message takes its {at!...} part.
std::optional<Finding> noAudio(const StreamInfo& info) {
    // A file of another format says so more precisely.
    if (info.frames > 0 || info.otherFormat)
        return std::nullopt;
    // An info frame alone promises a stream that is not there.
    if (info.firstFrameOffset) {
        // "type" is set just for an info frame. Without it the message speaks of the "first" frame
        // instead, through its {type!...} part.
        Sentence figures;
        figures.number("at", *info.firstFrameOffset);
        if (info.info)
            figures.text("type", info.info->type);
        return found(info.firstFrameOffset, 1, std::move(figures));
    }
    return found(std::nullopt, 1, {});
}

// The finding points to offset 0 because the format is that of the whole file. noAudio returns
// nothing when otherFormat is set, so a file gets one of these two errors, not both.
std::optional<Finding> notMpegAudio(const StreamInfo& info) {
    if (!info.otherFormat)
        return std::nullopt;
    return found(0, 1, Sentence().text("format", *info.otherFormat));
}

// A tag's kind with its article, in both languages, as the tag search names it.
constexpr std::array<std::pair<std::string_view, Wording>, 4> TagKindWordings{{
    {"ID3v2", {"an ID3v2 tag", "ein ID3v2-Tag"}},
    {"ID3v1", {"an ID3v1 tag", "ein ID3v1-Tag"}},
    {"APEv2", {"an APE tag", "ein APE-Tag"}},
    {"Lyrics3", {"a Lyrics3 tag", "ein Lyrics3-Tag"}},
}};
// Stands in for a kind that TagKindWordings has no row for, so that a new kind from the tag search
// still gives a readable message.
constexpr Wording SomeTag{"a tag", "ein Tag"};

// Where junk holds a tag, the figures "tag" (its kind) and "tagAt".
void addTagInside(Sentence& figures, const std::optional<TagInBytes>& tag) {
    // Leaving both figures out is a result too: the junk messages then say "neither tag nor
    // frame", and the parts that begin with {tag?...} drop out.
    if (!tag)
        return;
    // The kind is matched as an exact string, so the keys of TagKindWordings have to be spelled as
    // the tag search spells them.
    const auto kind = std::find_if(TagKindWordings.begin(), TagKindWordings.end(),
                                   [&tag](const auto& entry) { return entry.first == tag->kind; });
    // A phrase and not a text, since the article differs by language: "an APE tag" in English,
    // "ein APE-Tag" in German.
    figures.phrase("tag", kind == TagKindWordings.end() ? SomeTag : kind->second)
        .number("tagAt", tag->offset);
}

// The skipped bytes and the tag are those of the first break, while "losses" counts all breaks.
// With three breaks, the first of which skipped 417 bytes, the message tells of 417 bytes skipped
// and 3 sync losses.
std::optional<Finding> syncLoss(const StreamInfo& info) {
    const Occurrences& breaks = info.chainBreaks;
    if (breaks.count == 0 || !breaks.first)
        return std::nullopt;
    Sentence figures;
    figures.number("skipped", info.firstBreakSkipped)
        .number("at", *breaks.first)
        .number("losses", breaks.count);
    addTagInside(figures, info.firstBreakTag);
    return found(breaks.first, breaks.count, std::move(figures));
}

// The part of the frame that is there runs from its offset to audioEnd. A frame at 10000 in audio
// that ends at 10100 has 100 bytes present.
std::optional<Finding> truncatedFrame(const StreamInfo& info) {
    if (!info.truncatedFrameOffset)
        return std::nullopt;
    const std::int64_t offset = *info.truncatedFrameOffset;
    return found(offset, 1, Sentence().number("at", offset).number("present", info.audioEnd - offset));
}

// The finding's count is that of the failures; the number of checked frames goes into the message
// alone, to show the proportion. A stream without protected frames has no failures and gives
// nothing.
std::optional<Finding> crcMismatch(const StreamInfo& info) {
    if (info.crc.failed == 0)
        return std::nullopt;
    return found(info.firstCrcFailure, info.crc.failed,
                 Sentence().number("failed", info.crc.failed).number("checked", info.crc.checked));
}

// The finding passes `first` on as it is, while the "at" of the message needs a number and falls
// back to 0.
std::optional<Finding> reservoirUnderflow(const StreamInfo& info) {
    const Occurrences& underflows = info.reservoirUnderflows;
    if (underflows.count == 0)
        return std::nullopt;
    return found(underflows.first, underflows.count,
                 Sentence().number("frames", underflows.count).number("at", underflows.first.value_or(0)));
}

// Counted apart from reservoirUnderflows because the two weigh differently: reaching back too far
// at the start of the stream is a warning, the same thing further inside it an error.
std::optional<Finding> startsMidStream(const StreamInfo& info) {
    const Occurrences& leading = info.midStreamStart;
    if (leading.count == 0)
        return std::nullopt;
    return found(leading.first, leading.count, Sentence().number("frames", leading.count));
}

// "frames" counts all damaged frames; the frame number, granule, channel and fault describe the
// first one, to which the offset points as well. The fault is a phrase, so it comes out in the
// language of the message.
std::optional<Finding> damagedFrame(const StreamInfo& info) {
    const Occurrences& damaged = info.damagedFrames;
    if (damaged.count == 0)
        return std::nullopt;
    const FrameDamage& first = info.firstDamage;
    return found(damaged.first, damaged.count,
                 Sentence()
                     .number("frames", damaged.count)
                     .number("frame", info.firstDamagedFrame)
                     .number("granule", first.granule)
                     .number("channel", first.channel)
                     .phrase("fault", mainDataFaultWording(first.fault)));
}

// Padding before the first frame is no junk and gives no finding. The count is 1 however many
// bytes were skipped, since they are one stretch; their number is the figure "bytes".
std::optional<Finding> leadingJunk(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.skippedBeforeFirstFrame == 0 || info.leadingPadding)
        return std::nullopt;
    // The skipped bytes end where the first frame begins, so the junk starts that many bytes
    // earlier: 417 bytes before a frame at 4513 start at 4096. The finding points to this start,
    // the message to the frame.
    const std::int64_t start = *info.firstFrameOffset - info.skippedBeforeFirstFrame;
    Sentence figures;
    figures.number("bytes", info.skippedBeforeFirstFrame).number("first", *info.firstFrameOffset);
    addTagInside(figures, info.leadingJunkTag);
    if (info.rejectedSyncs.count > 0)
        figures.number("rejected", info.rejectedSyncs.count);
    return found(start, 1, std::move(figures));
}

// The counterpart of leadingJunk for the other end of the stream. Here the walk gives the start of
// the junk itself, so nothing has to be subtracted, and the finding and the message name the same
// offset.
std::optional<Finding> trailingJunk(const StreamInfo& info) {
    if (info.trailingJunk == 0 || info.trailingPadding)
        return std::nullopt;
    const std::int64_t offset = info.trailingJunkOffset.value_or(0);
    Sentence figures;
    figures.number("bytes", info.trailingJunk).number("at", offset);
    addTagInside(figures, info.trailingJunkTag);
    return found(offset, 1, std::move(figures));
}

// The Xing/VBRI frame count against the audio frames walked.
std::optional<std::int64_t> infoFrameCount(const StreamInfo& info) {
    // Empty both without an info frame and where that frame gives no count. A caller that got a
    // value may therefore use info.info without testing it again, as countsItself and countFigures
    // do.
    if (!info.info || !info.info->frames)
        return std::nullopt;
    return static_cast<std::int64_t>(*info.info->frames);
}

// The bytes from the first byte of the info frame to the end of the last frame: what encoders
// write as the stream's bytes.
std::int64_t streamBytes(const StreamInfo& info) {
    // This is the distance between two offsets and not a sum of frame sizes, so bytes skipped at a
    // break between frames count as well. From 4096 to 504096 it gives 500000. Without a first
    // frame both ends are the same and the result is 0.
    return info.framesEnd - info.firstFrameOffset.value_or(info.framesEnd);
}

// An info frame that counts itself among the frames says one frame more than the audio holds,
// and its byte count, where it gives one, is that of the whole stream. Where the bytes disagree
// too, a frame is missing or cut short, which the count mismatch tells.
bool countsItself(const StreamInfo& info, std::int64_t counted) {
    // Needs info.info to be set, which holds where `counted` comes from infoFrameCount. With 1000
    // audio frames, a count of 1001 passes if the frame gives no byte count or gives exactly
    // streamBytes; with any other byte count it does not.
    return counted == info.frames + 1 &&
           (!info.info->bytes || static_cast<std::int64_t>(*info.info->bytes) == streamBytes(info));
}

// The info frame's type and count, and the audio frames walked.
Sentence countFigures(const StreamInfo& info, std::int64_t counted) {
    // Also needs info.info. Both frame count checks use these figures, so their messages can share
    // the names {type}, {counted} and {frames}.
    return Sentence().text("type", info.info->type).number("counted", counted).number("frames", info.frames);
}

// Fraunhofer's encoder, which writes the VBRI frame, counts it among the frames, and readers of
// VBRI (mp3val among them) expect it so: for VBRI that is the format's way. A Xing frame counts
// only the audio frames; one that counts itself makes players that trust it add a frame of
// silence to the duration (iTunes 8 writes them so), which is worth telling, not a fault.
std::optional<Finding> infoFrameCountsItself(const StreamInfo& info) {
    // A VBRI frame that counts itself gets no finding at all: it is turned away here, and
    // infoFrameCountMismatch lets it pass because countsItself holds for it.
    const auto counted = infoFrameCount(info);
    if (!counted || info.info->type == "VBRI" || !countsItself(info, *counted))
        return std::nullopt;
    return found(info.firstFrameOffset, 1, countFigures(info, *counted));
}

// For 1000 audio frames a count of 1000 is right, and 1001 with a fitting or absent byte count
// belongs to infoFrameCountsItself. Any other count is a mismatch, 1001 with wrong bytes among
// them. The two checks thus never report the same file.
std::optional<Finding> infoFrameCountMismatch(const StreamInfo& info) {
    const auto counted = infoFrameCount(info);
    if (!counted || *counted == info.frames || countsItself(info, *counted))
        return std::nullopt;
    return found(info.firstFrameOffset, 1, countFigures(info, *counted));
}

// Independent of the frame count checks: a file that lost frames can get this finding and
// infoFrameCountMismatch together. Without a first frame there is no span to compare with, so the
// check gives nothing.
std::optional<Finding> infoBytesMismatch(const StreamInfo& info) {
    if (!info.info || !info.info->bytes || !info.firstFrameOffset)
        return std::nullopt;
    const std::int64_t stream = streamBytes(info);
    if (static_cast<std::int64_t>(*info.info->bytes) == stream)
        return std::nullopt;
    return found(info.firstFrameOffset, 1,
                 Sentence()
                     .text("type", info.info->type)
                     .number("given", static_cast<std::int64_t>(*info.info->bytes))
                     .number("stream", stream));
}

// The encoder's tag by the name it gives, "LAME" when it gives none.
std::string encoderName(const EncoderTag& encoder) {
    return encoder.name.empty() ? std::string("LAME") : encoder.name;
}

// Where this check fires, musicCrcMismatch stays silent, so a damaged tag gives one finding and
// not a second one that rests on its unreliable fields.
std::optional<Finding> lameTagCrcMismatch(const StreamInfo& info) {
    if (!info.encoder || info.encoder->tagCrcOk)
        return std::nullopt;
    return found(info.firstFrameOffset, 1, Sentence().text("encoder", encoderName(*info.encoder)));
}

// Four digits with leading zeros, so 171 becomes "0x00AB". The longest text is 6 characters and
// the terminating zero, which fits the 8 of the buffer; the returned string is a copy of it.
std::string hex16(std::uint16_t value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", static_cast<unsigned>(value));
    return text.data();
}

// Compares the sum the walk took over the audio frames with the one the tag stores. It needs both:
// without a sum from the walk, or without an encoder tag, there is nothing to compare.
std::optional<Finding> musicCrcMismatch(const StreamInfo& info) {
    // A tag whose own CRC fails vouches for none of its fields.
    if (!info.musicCrc || !info.encoder || !info.encoder->tagCrcOk ||
        *info.musicCrc == info.encoder->musicCrc)
        return std::nullopt;
    return found(info.firstFrameOffset, 1,
                 Sentence()
                     .text("encoder", encoderName(*info.encoder))
                     .text("tagCrc", hex16(info.encoder->musicCrc))
                     .text("framesCrc", hex16(*info.musicCrc)));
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
    // The cheap conditions come first: a measured bandwidth, a sharp edge, enough loud audio and
    // an encoder tag. A gradual fall at the top or a short file ends the check here.
    if (!info.bandwidth || !info.bandwidth->sharpEdge || info.bandwidth->loudSeconds < BandLimitSeconds ||
        !info.encoder)
        return std::nullopt;
    // An encoder tag does not have to state a lowpass. Where it gives none or 0, encoderLowpass
    // falls back to the choice for the bitrate, and for a free-format stream it then returns
    // nothing.
    const std::optional<EncoderLowpass> lowpass = encoderLowpass(info);
    if (!lowpass)
        return std::nullopt;
    // The edge is held against the ceiling, not the bare lowpass, because in MPEG 2 and 2.5 the
    // coded bands end earlier. Judged by the lowpass alone, ordinary files of those versions would
    // come close to the margin or cross it.
    const int ceiling = codedCeilingHz(info, *lowpass);
    const int audio = info.bandwidth->audioHz;
    // With a ceiling of 17000 Hz the limit is 15300 Hz: an edge at 15000 is reported, one at 16000
    // is not. FullBandHz matters for high ceilings: at 23000 Hz the limit would be 20700, yet an
    // edge at 20200 still passes.
    if (audio >= FullBandHz || audio >= (1.0 - BandLimitMargin) * ceiling)
        return std::nullopt;
    Sentence figures;
    // The message names the lowpass itself, which may be higher than the ceiling that the edge was
    // judged against.
    figures.number("audio", audio).number("lowpass", lowpass->hz);
    // The message tests just whether "tag" is there, to choose between "by its LAME tag" and "for
    // its bitrate"; it does not print the value.
    if (lowpass->source == EncoderLowpass::Source::LameTag)
        figures.text("tag", "LAME");
    // No offset, since the edge is measured over the stream as a whole and has no place in the
    // file.
    return found(std::nullopt, 1, std::move(figures));
}

// Any info frame silences this check, whether or not it holds a frame count, because the test is
// for the frame and not for its fields.
std::optional<Finding> vbrWithoutInfoFrame(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.bitrateMode != BitrateMode::Vbr || info.info)
        return std::nullopt;
    return found(info.firstFrameOffset, 1,
                 Sentence().number("min", info.minBitrate).number("max", info.maxBitrate));
}

// One finding stands for all changes: its offset is that of the first, its count the number of
// them.
std::optional<Finding> streamChanges(const StreamInfo& info) {
    if (info.streamChanges.count == 0)
        return std::nullopt;
    return found(info.streamChanges.first, info.streamChanges.count,
                 Sentence()
                     .number("at", info.streamChanges.first.value_or(0))
                     .number("changes", info.streamChanges.count));
}

// The optional serves as both flag and place: when set, it holds the offset of the ID3v2 header
// whose size runs too far.
std::optional<Finding> id3v2SizePastEnd(const StreamInfo& info) {
    if (!info.id3v2PastEnd)
        return std::nullopt;
    return found(info.id3v2PastEnd, 1, Sentence().number("at", *info.id3v2PastEnd));
}

// The headers of such a stream state no bitrate, so the figure in the message is the average that
// the walk worked out.
std::optional<Finding> freeFormat(const StreamInfo& info) {
    if (info.frames == 0 || info.bitrateMode != BitrateMode::FreeFormat)
        return std::nullopt;
    return found(info.firstFrameOffset, 1, Sentence().number("kbits", info.averageBitrate));
}

// A channel mode and the frames in it, one part of the mode-changes message: "Mono in 3 frames".
constexpr Wording ModeInFrames{"{mode} in {frames|# frame|# frames}", "{mode} in {frames|# Frame|# Frames}"};

std::optional<Finding> modeChanges(const StreamInfo& info) {
    // Counts the modes that occur, not the switches between them. A stream that goes from stereo
    // to mono and back again has two used modes, the least that makes a finding.
    const auto used = std::count_if(info.modeFrames.begin(), info.modeFrames.end(),
                                    [](std::int64_t frames) { return frames > 0; });
    if (used < 2)
        return std::nullopt;
    std::vector<Sentence> modes;
    // The index is cast to ChannelMode, so the slots of modeFrames have to follow the order of
    // that enum. The message lists the modes in this order too, not in the order in which they
    // occur in the stream.
    for (int mode = 0; mode < static_cast<int>(info.modeFrames.size()); ++mode) {
        const std::int64_t frames = info.modeFrames[static_cast<std::size_t>(mode)];
        // Modes without frames are left out, so the list does not name modes that the stream never
        // uses.
        if (frames > 0)
            modes.push_back(Sentence(ModeInFrames)
                                .text("mode", std::string(modeName(static_cast<ChannelMode>(mode))))
                                .number("frames", frames));
    }
    // modeFrames holds totals and no positions, so the finding cannot say where the mode changes.
    return found(std::nullopt, 1, Sentence().list("modes", std::move(modes)));
}

// The count is that of all the tags, not of the surplus ones: two tags give 2. The offset 0 stands
// for the file and not for one of the tags.
std::optional<Finding> multipleId3v2(const StreamInfo& info) {
    const std::int64_t count = info.id3v2Count;
    if (count < 2)
        return std::nullopt;
    return found(0, count, Sentence().number("tags", count));
}

std::optional<Finding> noGaplessInfo(const StreamInfo& info) {
    if (!info.firstFrameOffset || info.firstFrame.layer != 3 || info.encoder)
        return std::nullopt;
    return found(std::nullopt, 1, {});
}

std::optional<Finding> riffWrapped(const StreamInfo& info) {
    if (!info.riffData)
        return std::nullopt;
    // A data chunk whose bytes the file does not hold (its header the file's last bytes) has no
    // offset inside the file to point to.
    if (*info.riffData >= info.audioEnd)
        return found(std::nullopt, 1, {});
    // With the offset the message says where the data chunk is; the finding above has no "at",
    // which makes the message call the chunk empty.
    return found(info.riffData, 1, Sentence().number("at", *info.riffData));
}

// One row ties a check to its words. The names of the figures are the link: what a check sets as
// "skipped" is what {skipped|...} in the message refers to, so renaming one means changing the
// function and both languages. The compile-time tests below do not compare these names.
struct Code {
    std::string_view code;
    Severity severity;
    Check check;
    // What the code means, in a few English words that follow the code in the manual.
    std::string_view description;
    // The finding's message in both languages, with places for the check's figures (Wording.h).
    Wording message;
};

// Every code the check gives, errors first. Scripts rely on these strings: add, never rename.
constexpr std::array<Code, 24> Codes{{
    // {code, severity, the function that finds it, what it means, {its message, in German}}
    {"no-audio",
     Severity::Error,
     noAudio,
     "no audio frame that the frames after it confirm (an info frame alone holds no audio)",
     {"{at!no MPEG audio frame that the frames after it confirm}"
      "{at?the {type?{type}}{type!first} frame at {at} is followed by no audio frame}",
      "{at!kein MPEG-Audio-Frame, den die Frames nach ihm bestätigen}"
      "{at?auf {type?den {type}-Frame}{type!den ersten Frame} bei {at} folgt kein Audio-Frame}"}},
    {"not-mpeg-audio",
     Severity::Error,
     notMpegAudio,
     "a file of another format, named in the message: RIFF/WAVE holding anything but MPEG audio, Ogg, "
     "FLAC, MP4, AAC in ADTS frames, ELF, ...",
     {"the file is {format}, not MPEG audio", "die Datei ist {format}, kein MPEG-Audio"}},
    {"sync-loss",
     Severity::Error,
     syncLoss,
     "the chain of frames broke and went on later",
     {"{skipped|# byte|# bytes} skipped at {at}{tag?, which hold {tag} at {tagAt}}; "
      "{losses|# sync loss|# sync losses} in all",
      "{skipped|# Byte|# Bytes} übersprungen bei {at}{tag?, darin {tag} bei {tagAt}}; insgesamt "
      "{losses|# Sync-Verlust|# Sync-Verluste}"}},
    {"truncated-frame",
     Severity::Error,
     truncatedFrame,
     "the last frame is cut short",
     {"the frame at {at} is cut short: {present|# byte|# bytes} of it are there",
      "der Frame bei {at} ist abgeschnitten: {present|# Byte davon ist|# Bytes davon sind} da"}},
    {"crc-mismatch",
     Severity::Error,
     crcMismatch,
     "protected frames whose CRC-16 fails",
     {"{failed} of {checked} protected frames fail their CRC-16",
      "bei {failed} von {checked} geschützten Frames stimmt die CRC-16 nicht"}},
    {"reservoir-underflow",
     Severity::Error,
     reservoirUnderflow,
     "a Layer III frame's main_data_begin reaches back further than the frames before it hold: a cut or "
     "a splice inside the stream (at its start it is starts-mid-stream)",
     {"{frames|# Layer III frame reaches|# Layer III frames reach} back into the bit reservoir further "
      "than the frames before hold (a cut or a splice); the first at {at}",
      "{frames|# Layer-III-Frame greift|# Layer-III-Frames greifen} weiter ins Bit-Reservoir zurück, als "
      "die Frames davor es füllen (ein Schnitt oder eine Klebestelle); der erste bei {at}"}},
    {"damaged-frame",
     Severity::Error,
     damagedFrame,
     "with --deep: a Layer III frame whose scale factors and Huffman codes cannot be read as its side "
     "information says (bit errors, a splice, another stream's bytes); the message names the first "
     "frame, its granule and channel, and what failed",
     {"{frames|# Layer III frame holds|# Layer III frames hold} main data that cannot be decoded as the "
      "side information says; the first, frame {frame}, granule {granule}, channel {channel}: {fault}",
      "{frames|# Layer-III-Frame enthält|# Layer-III-Frames enthalten} Main-Data, die sich nicht so "
      "dekodieren lassen, wie die Side-Information sagt; der erste, Frame {frame}, Granule {granule}, "
      "Kanal {channel}: {fault}"}},
    {"leading-junk",
     Severity::Warning,
     leadingJunk,
     "bytes that are neither tag nor frame before the first frame",
     {"{bytes|# byte|# bytes} {tag!that are neither tag nor frame }before the first frame at {first}"
      "{tag?, which hold {tag} at {tagAt}}{rejected?; {rejected|# false sync|# false syncs} rejected}",
      "{bytes|# Byte|# Bytes}{tag!, weder Tag noch Frame,} vor dem ersten Frame bei {first}"
      "{tag?, darin {tag} bei {tagAt}}{rejected?; {rejected|# falscher Sync|# falsche Syncs} verworfen}"}},
    {"trailing-junk",
     Severity::Warning,
     trailingJunk,
     "bytes that are neither tag nor frame after the last frame",
     {"{bytes|# byte|# bytes} {tag!that are neither tag nor frame }after the last frame, from {at}"
      "{tag?, which hold {tag} at {tagAt}}",
      "{bytes|# Byte|# Bytes}{tag!, weder Tag noch Frame,} nach dem letzten Frame, ab {at}"
      "{tag?, darin {tag} bei {tagAt}}"}},
    {"info-frame-count-mismatch",
     Severity::Warning,
     infoFrameCountMismatch,
     "the Xing/VBRI frame count is neither the audio frames nor one more",
     {"the {type} frame counts {counted} frames; the walk found {frames} audio frames",
      "der {type}-Frame zählt {counted} Frames; in der Datei stehen {frames} Audio-Frames"}},
    {"info-bytes-mismatch",
     Severity::Warning,
     infoBytesMismatch,
     "the Xing/VBRI byte count is not the bytes from the first byte of the info frame to the end of the "
     "last frame, the span the encoders write",
     {"the {type} frame gives {given|# byte|# bytes}; the stream from it to the end of the last frame has "
      "{stream|# byte|# bytes}",
      "der {type}-Frame nennt {given|# Byte|# Bytes}; der Stream von ihm bis zum Ende des letzten Frames "
      "hat {stream|# Byte|# Bytes}"}},
    {"lame-tag-crc-mismatch",
     Severity::Warning,
     lameTagCrcMismatch,
     "the CRC-16 of the LAME tag does not match the info frame's bytes",
     {"the CRC-16 of the {encoder} tag does not match the info frame's bytes",
      "die CRC-16 des {encoder}-Tags passt nicht zu den Bytes des Info-Frames"}},
    {"music-crc-mismatch",
     Severity::Warning,
     musicCrcMismatch,
     "the LAME tag's music CRC (CRC-16 of the audio frames after the info frame, as the encoder wrote "
     "them) does not match the audio frames: bytes changed, frames lost or added",
     {"the music CRC of the {encoder} tag is {tagCrc}, the audio frames give {framesCrc}: they are not the "
      "bytes the encoder wrote",
      "die Musik-CRC des {encoder}-Tags ist {tagCrc}, die Audio-Frames ergeben {framesCrc}: sie sind nicht "
      "die Bytes, die der Encoder schrieb"}},
    {"vbr-without-info-frame",
     Severity::Warning,
     vbrWithoutInfoFrame,
     "a VBR stream without a Xing or VBRI frame, whose duration players guess",
     {"a VBR stream ({min} to {max} kbit/s) without a Xing or VBRI frame: players guess its duration",
      "ein VBR-Stream ({min} bis {max} kBit/s) ohne Xing- oder VBRI-Frame: Player schätzen seine Dauer"}},
    {"stream-changes",
     Severity::Warning,
     streamChanges,
     "frames of another version, layer or sampling rate, or free format after table bitrates (or the "
     "other way round), follow the stream",
     {"frames of another version, layer or sampling rate follow the stream at {at}; "
      "{changes|# change|# changes} in all",
      "Frames einer anderen Version, Schicht oder Abtastrate folgen dem Stream bei {at}; insgesamt "
      "{changes|# Wechsel|# Wechsel}"}},
    {"id3v2-size-past-end",
     Severity::Warning,
     id3v2SizePastEnd,
     "an ID3v2 header gives a size that runs past the end of the file",
     {"the ID3v2 header at {at} gives a size that runs past the end of the file",
      "der ID3v2-Header bei {at} nennt eine Größe, die über das Dateiende hinausreicht"}},
    {"starts-mid-stream",
     Severity::Warning,
     startsMidStream,
     "the stream starts inside an encoded stream: its first Layer III frames reach back into data that "
     "is not in the file, as after a cut at a frame boundary; at most they decode to silence",
     {"the stream starts inside an encoded stream: the first {frames|frame reaches|# frames reach} back "
      "into data that is not in the file",
      "der Stream beginnt mitten in einem kodierten Stream: {frames|der erste Frame greift|die ersten # "
      "Frames greifen} auf Daten zurück, die nicht in der Datei sind"}},
    {"band-limited-source",
     Severity::Warning,
     bandLimitedSource,
     "with --deep: the audio of a LAME-tagged Layer III stream stops at a sharp edge (a plateau of content "
     "right below, nothing within 30 dB above, over its loud granules) a tenth and more below the lowpass "
     "its encoder used and under 20 kHz: the source was band-limited before this encoding, by an earlier "
     "lossy encoding or a low-pass filter",
     {"the audio stops at a sharp edge at {audio} Hz, well below the {lowpass} Hz lowpass the encoder used "
      "({tag?by its LAME tag}{tag!for its bitrate}): the source was band-limited before this encoding (an "
      "earlier lossy encoding, or a low-pass filter)",
      "das Audio endet bei {audio} Hz an einer scharfen Kante, weit unter dem Tiefpass von {lowpass} Hz, "
      "den der Encoder verwendet hat ({tag?laut LAME-Tag}{tag!nach seiner Bitrate}): die Quelle war schon "
      "vor dieser Kodierung bandbegrenzt (durch eine frühere verlustbehaftete Kodierung oder einen "
      "Tiefpassfilter)"}},
    {"info-frame-counts-itself",
     Severity::Info,
     infoFrameCountsItself,
     "the Xing frame count is the audio frames plus one, and its byte count, where it gives one, that "
     "of the whole stream: players that trust it add one frame of silence to the duration (a VBRI frame "
     "counts itself by the format's rule)",
     {"the {type} frame counts {counted} frames, itself included; the walk found {frames} audio frames",
      "der {type}-Frame zählt {counted} Frames, sich selbst mitgezählt; in der Datei stehen {frames} "
      "Audio-Frames"}},
    {"free-format",
     Severity::Info,
     freeFormat,
     "a stream in free format, whose headers give no bitrate",
     {"a free-format stream of {kbits} kbit/s", "ein Stream im freien Format mit {kbits} kBit/s"}},
    {"mode-changes",
     Severity::Info,
     modeChanges,
     "the channel mode differs between audio frames",
     {"the channel mode changes: {modes}", "der Kanalmodus wechselt: {modes}"}},
    {"multiple-id3v2",
     Severity::Info,
     multipleId3v2,
     "more than one ID3v2 tag in the file",
     {"{tags} ID3v2 tags", "{tags} ID3v2-Tags"}},
    {"no-gapless-info",
     Severity::Info,
     noGaplessInfo,
     "a Layer III stream without encoder delay and padding",
     {"no encoder delay and padding: gapless players cannot cut the encoder's silence",
      "keine Angabe von Encoder-Delay und -Padding: Player können die Stille des Encoders nicht "
      "herausschneiden"}},
    {"riff-wrapped",
     Severity::Info,
     riffWrapped,
     "MPEG audio inside a RIFF/WAVE file, walked in its data chunk",
     {"MPEG audio inside a RIFF/WAVE file, its data chunk {at?at {at}}{at!empty}",
      "MPEG-Audio in einer RIFF/WAVE-Datei, ihr data-Chunk {at?bei {at}}{at!leer}"}},
}};

// Since checkStream goes through the rows in order, this keeps no-audio the first finding wherever
// it is given.
static_assert(Codes[0].code == "no-audio" && Codes[0].severity == Severity::Error);
// Errors before warnings before info, as findings and the manual list them; each code described.
static_assert(std::is_sorted(Codes.begin(), Codes.end(),
                             [](const Code& a, const Code& b) { return a.severity > b.severity; }));
// An empty description would leave a gap beside the code in the public table, so it stops the
// build.
static_assert(std::none_of(Codes.begin(), Codes.end(), [](const Code& c) { return c.description.empty(); }));
// Each message in both languages.
static_assert(std::none_of(Codes.begin(), Codes.end(), [](const Code& c) {
    // Equal texts count as a missing translation: a row whose English was copied into the German
    // place does not compile.
    return c.message.english.empty() || c.message.german.empty() || c.message.english == c.message.german;
}));

// The table without its check functions, as findingCodeTable() shows it.
constexpr std::array<FindingCode, Codes.size()> publicCodes() {
    // Each entry keeps its index, so the public table has the order of Codes, errors first.
    std::array<FindingCode, Codes.size()> table{};
    for (std::size_t i = 0; i < Codes.size(); ++i)
        table[i] = {Codes[i].code, Codes[i].severity, Codes[i].description, Codes[i].message};
    return table;
}

// Built at compile time and kept for the whole run, so the span that findingCodeTable returns
// stays valid however long a caller holds it.
constexpr auto PublicCodes = publicCodes();

// Indexed by the number of the enum value, so the entries have to stand in the order of Severity:
// info, warning, error. The sorting test above relies on the same order, with Error the highest.
constexpr std::array<Wording, 3> Severities{{{"info", "Info"}, {"warning", "Warnung"}, {"error", "Fehler"}}};
// In the order of Verdict, for the same reason. The words are plurals of their own here, so this
// table cannot be replaced by Severities.
constexpr std::array<Wording, 3> Verdicts{
    {{"ok", "in Ordnung"}, {"warnings", "Warnungen"}, {"errors", "Fehler"}}};

// The words the messages are made of besides the codes' own.
constexpr std::array<const Wording*, 1> Phrases{&ModeInFrames};

} // namespace

// English whatever language the messages are shown in; severityWording gives both.
std::string_view severityText(Severity severity) {
    return severityWording(severity).english;
}

// The argument has to be one of the enumerators, as its number is used as an index without a range
// test. The reference points into a constant table and stays valid.
const Wording& severityWording(Severity severity) {
    return Severities[static_cast<std::size_t>(severity)];
}

const Wording& verdictWording(Verdict verdict) {
    return Verdicts[static_cast<std::size_t>(verdict)];
}

// Gathers pointers and not copies: the messages in table order, then the severities, the verdicts
// and the phrases. They point into constant tables, so the caller may keep them and owns nothing.
std::vector<const Wording*> checkWordings() {
    std::vector<const Wording*> wordings;
    wordings.reserve(Codes.size() + Severities.size() + Verdicts.size() + Phrases.size());
    // The loop variable has to be a reference. With a copy, the stored address would be that of a
    // local object that is gone after each round.
    for (const Code& entry : Codes)
        wordings.push_back(&entry.message);
    for (const Wording& wording : Severities)
        wordings.push_back(&wording);
    for (const Wording& wording : Verdicts)
        wordings.push_back(&wording);
    wordings.insert(wordings.end(), Phrases.begin(), Phrases.end());
    return wordings;
}

// The singular is for exactly 1, so 0 gives "0 bytes". The text is English only.
std::string bytesText(std::int64_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string_view verdictText(Verdict verdict) {
    return verdictWording(verdict).english;
}

// The codes in the table differ and each check gives at most one finding, so the first match is
// the sole one in a result of checkStream. The pointer leads into `findings`: it ends with this
// object or when the vector changes.
const Finding* StreamCheck::find(std::string_view code) const {
    const auto found =
        std::find_if(findings.begin(), findings.end(), [code](const Finding& f) { return f.code == code; });
    return found == findings.end() ? nullptr : &*found;
}

// Reads the table and not a result, so it answers for codes that no file has triggered. An unknown
// code counts as Info, the mildest severity, and raises no error.
Severity severityOf(std::string_view code) {
    const auto found =
        std::find_if(Codes.begin(), Codes.end(), [code](const Code& entry) { return entry.code == code; });
    return found == Codes.end() ? Severity::Info : found->severity;
}

std::span<const FindingCode> findingCodeTable() {
    return PublicCodes;
}

// The vector is new for each call, but its views point to the string literals of the table and
// stay valid after it is gone.
std::vector<std::string_view> findingCodes() {
    std::vector<std::string_view> codes(Codes.size());
    std::transform(Codes.begin(), Codes.end(), codes.begin(), [](const Code& entry) { return entry.code; });
    return codes;
}

// The findings come out in table order, so errors precede warnings and those precede info, without
// a sort. A check that returns nothing leaves no trace in the result.
StreamCheck checkStream(const StreamInfo& info) {
    StreamCheck result;
    for (const Code& entry : Codes) {
        std::optional<Finding> finding = entry.check(info);
        if (!finding)
            continue;
        finding->code = entry.code;
        finding->severity = entry.severity;
        // The check has filled in the figures before the words are known; the message's places are
        // matched to them from here on.
        finding->sentence.setWording(entry.message);
        // The finding is moved from here, which is why the verdict below is taken from the row's
        // severity. An error sets Errors outright, a warning raises the verdict only from Ok and
        // so never lowers it, and info leaves it alone.
        result.findings.push_back(std::move(*finding));
        if (entry.severity == Severity::Error)
            result.verdict = Verdict::Errors;
        else if (entry.severity == Severity::Warning && result.verdict == Verdict::Ok)
            result.verdict = Verdict::Warnings;
    }
    return result;
}

} // namespace mpeg
