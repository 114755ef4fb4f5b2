/*
 * Builds the texts of the header, stream, map, check and repair reports. Most data first becomes
 * ReportRows, a label with its values, which rowsText() lays out in aligned columns; the map and
 * the one-line texts are put together directly. Words that differ by language are Wording
 * templates filled through Sentence, where an optional part whose slot is left unfilled drops out.
 * reportWordings() hands out the list of these templates, so a new one has to be entered there as
 * well.
 */
#include "analysis/report/ReportText.h"

#include "analysis/check/EncoderLowpass.h"
#include "analysis/io/IoError.h"
#include "analysis/report/PrintableName.h"
#include "analysis/wording/Sentence.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace mpeg {

namespace {

// The blanks and brackets stand inside the optional parts, so a code with neither place nor count
// comes out bare.
constexpr Wording Occurrence{"{code}{at? at {at}}{count? ({count})}",
                             "{code}{at? bei {at}}{count? ({count})}"};

// A finding's code, where it first occurs and how often: "sync-loss at 2089 (2)".
std::string occurrenceText(std::string_view code, const std::optional<std::int64_t>& offset,
                           std::int64_t count, Language language = Language::English) {
    Sentence text(Occurrence);
    text.text("code", std::string(code));
    if (offset)
        text.number("at", *offset);
    // A single occurrence goes without a count: "sync-loss at 2089", not "sync-loss at 2089 (1)".
    if (count > 1)
        text.number("count", count);
    return text.in(language);
}

// The window's labels, in the order of the thirteen header texts.
constexpr std::array<std::string_view, HeaderTextCount> HeaderLabels{
    "Sync Word", "MPEG Version", "MPEG Layer",  "Protected", "Bitrate",       "Sampling Rate", "Padding Bit",
    "Private",   "Mode",         "Joint Bands", "Copyright", "Original Home", "Deemphasis",
};

// Wide enough for the longest header label and its colon, "Original Home:", and one blank.
constexpr std::size_t HeaderLabelWidth = 15;

// The same for the stream details: "Truncated Last Frame:" and one blank.
constexpr std::size_t StreamLabelWidth = 22;

// A row's values: the first on the labelled line, the others on lines of their own in the value
// column; "none" when there are none.
std::string rowText(const ReportRow& row, std::size_t width) {
    if (row.values.empty())
        return labelledLine(row.label, "none", width);
    // The first value lines up with those below it only while the label and its colon are shorter
    // than `width`. A longer label pushes its own line to the right and leaves the others in the
    // column.
    std::string text = labelledLine(row.label, row.values.front(), width);
    for (std::size_t i = 1; i < row.values.size(); ++i) {
        text.append(width, ' ');
        text += row.values[i];
        text += '\n';
    }
    return text;
}

std::string kbitText(int kbits) {
    return std::to_string(kbits) + " kBit/s";
}

// Seconds with three decimals, "32.705 s", whatever the locale says about decimal points.
std::string secondsText(double seconds) {
    std::array<char, 32> digits{};
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), seconds, std::chars_format::fixed, 3).ptr;
    // std::to_chars() writes no terminating zero, so the string has to be cut at the pointer it
    // returned.
    return std::string(digits.data(), end) + " s";
}

// A duration as each language's reader reads it: "32.705 s" for the command line, "0:32,705"
// in the window.
std::string durationText(double seconds, Language language) {
    // The window shows milliseconds only below ten minutes: 599.5 s gives "9:59,500", 600 s gives
    // "10:00".
    return language == Language::German ? clockText(seconds, seconds < 600) : secondsText(seconds);
}

// German inflects the word: "keine" goes with a duration, "keiner" with a frame or an encoder.
constexpr Wording NoneOf{"none", "keine"};
constexpr Wording NoFrame{"none", "keiner"};

std::string noneText(Language language) {
    return std::string(NoneOf.in(language));
}

std::string durationOrNone(const std::optional<double>& seconds, Language language) {
    return seconds ? durationText(*seconds, language) : noneText(language);
}

constexpr Wording DurationsWords{
    "frames {frames}, info tag {info}, gapless {gapless}, size estimate {size}",
    "Frames {frames}, Info-Tag {info}, lückenlos {gapless}, nach der Größe geschätzt {size}"};

// "frames 32.705 s, info tag 32.705 s, gapless 32.653 s, size estimate 32.810 s".
std::string durationsText(const Durations& durations, Language language) {
    return Sentence(DurationsWords)
        .text("frames", durationText(durations.frames, language))
        .text("info", durationOrNone(durations.infoTag, language))
        .text("gapless", durationOrNone(durations.gapless, language))
        .text("size", durationOrNone(durations.sizeEstimate, language))
        .in(language);
}

// {bytes|# byte|# bytes} picks the form by the number, which takes the place of #. {zeros?...}
// shows its text only when the slot is filled, and such parts nest: the first false sync's place
// can appear only inside the bracket about rejected ones, as in "100 bytes of zeros (1 false sync
// rejected, the first at 10)".
constexpr Wording SkippedWords{
    "{bytes|# byte|# bytes}{zeros? of zeros}"
    "{rejected? ({rejected|# false sync|# false syncs} rejected{first?, the first at {first}})}",
    "{bytes|# Byte|# Bytes}{zeros? Nullen}"
    "{rejected? ({rejected|# falscher Sync|# falsche Syncs} verworfen{first?, der erste bei {first}})}"};

// "100 bytes", and why the first frame is not where the bytes begin: "100 bytes (2 false syncs
// rejected, the first at 10)".
std::string skippedText(const StreamInfo& info, Language language) {
    Sentence text(SkippedWords);
    text.number("bytes", info.skippedBeforeFirstFrame);
    // The slot is filled with an empty text because only its being filled matters: that switches "
    // of zeros" on, and the slot's own value is not printed.
    if (info.leadingPadding)
        text.text("zeros", {});
    const Occurrences& rejected = info.rejectedSyncs;
    // With no sync rejected both slots stay unfilled, and the whole bracket disappears.
    if (rejected.count > 0) {
        text.number("rejected", rejected.count);
        if (rejected.first)
            text.number("first", *rejected.first);
    }
    return text.in(language);
}

constexpr Wording InfoFrames{"{n} frames", "{n} Frames"};
constexpr Wording InfoBytes{"{n} bytes", "{n} Bytes"};
constexpr Wording InfoToc{"TOC", "Sprungtabelle"};
constexpr Wording InfoQuality{"quality {n}", "Qualität {n}"};

// "Info: 1252 frames, 20970894 bytes, TOC, quality 57", leaving out what the tag does not give.
std::string infoText(const InfoTag& info, Language language) {
    // Collected first and joined afterwards, so that the separators come out right whichever of
    // the values are absent.
    std::vector<Sentence> parts;
    if (info.frames)
        parts.push_back(Sentence(InfoFrames).number("n", *info.frames));
    if (info.bytes)
        parts.push_back(Sentence(InfoBytes).number("n", *info.bytes));
    if (info.toc)
        parts.emplace_back(InfoToc);
    if (info.quality)
        parts.push_back(Sentence(InfoQuality).number("n", *info.quality));
    std::string text = info.type;
    // A colon comes before the first part and a comma before the others. A tag that gives none of
    // the values is its bare type, with no colon after it.
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? ": " : ", ") + parts[i].in(language);
    return text;
}

constexpr Wording EncoderWords{"{name?{name}, }{method}{lowpass?, lowpass {lowpass} Hz}, delay {delay}, "
                               "padding {padding}, tag CRC {crc}",
                               "{name?{name}, }{method}{lowpass?, Tiefpass {lowpass} Hz}, Delay {delay}, "
                               "Padding {padding}, Tag-CRC {crc}"};
constexpr Wording TagCrcOk{"ok", "in Ordnung"};
constexpr Wording TagCrcBad{"bad", "falsch"};

// "LAME3.100, CBR, lowpass 17000 Hz, delay 576, padding 1124, tag CRC ok".
std::string encoderText(const EncoderTag& encoder, Language language) {
    Sentence text(EncoderWords);
    // The comma after the name belongs to the optional part, so without a name the text begins at
    // the method.
    if (!encoder.name.empty())
        text.text("name", encoder.name);
    text.text("method", encoder.vbrMethod);
    if (encoder.lowpassHz)
        text.number("lowpass", *encoder.lowpassHz);
    text.number("delay", encoder.encoderDelay).number("padding", encoder.encoderPadding);
    // phrase() takes the two-language wording itself, so the word follows the language that in()
    // is asked for below.
    text.phrase("crc", encoder.tagCrcOk ? TagCrcOk : TagCrcBad);
    return text.in(language);
}

// What the first frame says of the whole stream, and the bitrates of the audio frames.
void addFrameRows(ReportRows& rows, const StreamInfo& info, Language language) {
    const FrameShape& frame = info.firstFrame;
    rows.push_back({"MPEG Version", {versionText(frame.version)}});
    rows.push_back({"MPEG Layer", {layerText(frame.layer)}});
    rows.push_back({"Sampling Rate", {std::to_string(frame.samplingRate) + " Hz"}});
    rows.push_back({"Mode", {std::string(modeName(info.mode))}});
    rows.push_back({"Frames", {std::to_string(info.frames)}});
    // This is the length by the audio frames alone; the next row sets it beside what the tags say
    // and what the size suggests.
    rows.push_back({"Duration", {durationText(info.durations.frames, language)}});
    rows.push_back({"Durations", {durationsText(info.durations, language)}});
    // An info frame alone has no audio frames, so no bitrates to tell.
    if (info.frames == 0)
        return;
    rows.push_back({"Bitrate Mode", {bitrateModeText(info.bitrateMode)}});
    rows.push_back({"Bitrate", {kbitText(info.averageBitrate)}});
    rows.push_back({"Min Bitrate", {kbitText(info.minBitrate)}});
    rows.push_back({"Max Bitrate", {kbitText(info.maxBitrate)}});
}

constexpr Wording LossWords{
    "at {at}, {skipped|# byte|# bytes} skipped{cut? (the frame before it is cut short)}",
    "bei {at}, {skipped|# Byte|# Bytes} übersprungen{cut? (der Frame davor ist abgeschnitten)}"};
constexpr Wording MoreLosses{"{more} more sync losses, {all} in all",
                             "{more} weitere Sync-Verluste, insgesamt {all}"};

// "1", then "at 123456, 517 bytes skipped" per listed loss, and how many are not listed.
std::vector<std::string> syncLossTexts(const StreamInfo& info, Language language) {
    // The count comes first, so the row has a value even without a loss: "0".
    std::vector<std::string> texts{std::to_string(info.syncLossCount)};
    std::transform(info.syncLosses.begin(), info.syncLosses.end(), std::back_inserter(texts),
                   [language](const SyncLoss& loss) {
                       Sentence text(LossWords);
                       text.number("at", loss.offset).number("skipped", loss.skipped);
                       if (loss.cut)
                           text.text("cut", {});
                       return text.in(language);
                   });
    // The count can exceed the list: with 100 of 250 losses listed, the last line reads "150 more
    // sync losses, 250 in all".
    const auto listed = static_cast<std::int64_t>(info.syncLosses.size());
    if (info.syncLossCount > listed)
        texts.push_back(Sentence(MoreLosses)
                            .number("more", info.syncLossCount - listed)
                            .number("all", info.syncLossCount)
                            .in(language));
    return texts;
}

// Wide enough for the longest severity, "warning", and one blank: the summaries line up.
constexpr std::size_t SeverityWidth = 9;

std::string findingText(const Finding& finding) {
    std::string text(severityText(finding.severity));
    // resize() cuts as well as pads, so SeverityWidth must stay greater than the length of the
    // longest severity word.
    text.resize(SeverityWidth, ' ');
    return text + findingSummary(finding) + ": " + finding.message();
}

constexpr Wording TagWords{"{type} at {at}, {size} bytes", "{type} bei {at}, {size} Bytes"};
constexpr Wording MoreTags{"{more} more ID3v2 tags, {all} in all",
                           "{more} weitere ID3v2-Tags, insgesamt {all}"};

// The tags listed, and a line for the ID3v2 tags that are not.
std::vector<std::string> tagTexts(const StreamInfo& info, Language language) {
    std::vector<std::string> texts(info.tags.size());
    std::transform(info.tags.begin(), info.tags.end(), texts.begin(), [language](const TagInfo& tag) {
        return Sentence(TagWords)
            .text("type", tag.type)
            .number("at", tag.offset)
            .number("size", tag.size)
            .in(language);
    });
    // The list can hold tags of other kinds, which id3v2Count does not cover, so only the ID3v2
    // ones are set against it. With three ID3v2 tags and one other listed and a count of 5, the
    // line says "2 more ID3v2 tags, 5 in all".
    const auto listed = std::count_if(info.tags.begin(), info.tags.end(),
                                      [](const TagInfo& tag) { return tag.type.starts_with("ID3v2"); });
    if (info.id3v2Count > listed)
        texts.push_back(Sentence(MoreTags)
                            .number("more", info.id3v2Count - listed)
                            .number("all", info.id3v2Count)
                            .in(language));
    return texts;
}

constexpr Wording CrcWords{"{checked} checked, {failed} failed", "{checked} geprüft, {failed} falsch"};

// The words of the stream's rows besides those of the tables above.
constexpr Wording ActionWords{"{code} at {at} ({length|# byte|# bytes})",
                              "{code} bei {at} ({length|# Byte|# Bytes})"};

// reportWordings() copies this list and adds the bandwidth wordings, which are defined further
// down. The size must match the entries: a larger one would leave null pointers at the end.
constexpr std::array<const Wording*, 18> StreamWordings{
    &Occurrence, &ActionWords, &NoneOf,     &NoFrame,     &DurationsWords, &SkippedWords,
    &InfoFrames, &InfoBytes,   &InfoToc,    &InfoQuality, &EncoderWords,   &TagCrcOk,
    &TagCrcBad,  &LossWords,   &MoreLosses, &TagWords,    &MoreTags,       &CrcWords};

} // namespace

std::string layerText(int layer) {
    // layerName() takes the header's code for a layer and not the layer's number, hence the
    // conversion.
    return std::string(layerName(layerCodeOf(layer)));
}

std::string labelledLine(std::string_view label, std::string_view value, std::size_t width) {
    std::string line(label);
    line += ':';
    // One blank follows the colon even where the label is too long for the column. "File" at width
    // 15 gives "File:" and ten blanks.
    line.resize(std::max(width, line.size() + 1), ' ');
    line += value;
    line += '\n';
    return line;
}

std::string headerReport(const std::string& fileName, const FrameHeader& header) {
    // The name is escaped here because it comes from outside the header; the rows below hold
    // decoded values only.
    return labelledLine("File", printableName(fileName), HeaderLabelWidth) +
           rowsText(headerRows(header), HeaderLabelWidth);
}

std::string failureText(const IoError& error) {
    std::string text = asSentence(error.what());
    // ESPIPE means that the input cannot seek. The system's own words for it do not tell a user
    // that the pipe is the reason.
    if (error.code() == ESPIPE)
        text += " Stream details need a seekable file, not a pipe.";
    return text;
}

// The labels and header.texts share one order, so each of these rows stands at the index of its
// HeaderText value, which streamHeaderRows() relies on. The bitrate index comes last so that it
// does not shift them; a new row belongs after them too.
ReportRows headerRows(const FrameHeader& header) {
    ReportRows rows;
    for (std::size_t i = 0; i < HeaderLabels.size(); ++i)
        rows.push_back({std::string(HeaderLabels[i]), {header.texts[i]}});
    rows.push_back({"Bitrate Index", {std::to_string(header.fields.BitrateIndex)}});
    return rows;
}

// Starts from the rows of the plain header decoding and replaces those where the frame's shape
// tells more.
ReportRows streamHeaderRows(const HeaderBytes& bytes) {
    const FrameHeader header = decodeFrameHeader(bytes);
    ReportRows rows = headerRows(header);
    // Bytes that make no valid frame have no shape, and the plain rows are then returned
    // unchanged.
    const std::optional<FrameShape> shape = frameShapeOf(headerWord(bytes.data()));
    if (!shape)
        return rows;
    // Replaces all the values of a row, found by using the HeaderText value as its index.
    const auto set = [&rows](HeaderText which, std::string text) {
        rows[static_cast<std::size_t>(which)].values = {std::move(text)};
    };
    // The 11-bit sync word, and the version it leaves two bits for: MPEG 2.5 is a version of its
    // own, with its own sampling rates, not MPEG 2 without the sync word.
    set(HeaderText::Sync, shape->version == MpegVersion::Mpeg25 ? "Sync ok (11 bits)" : "Sync ok");
    set(HeaderText::Version, versionText(shape->version));
    set(HeaderText::SamplingRate, std::to_string(shape->samplingRate) + " Hz");
    // Index 0 means that the header names no bitrate, so a figure in this row would be wrong.
    if (shape->bitrateIndex == 0)
        set(HeaderText::Bitrate, "free format");
    return rows;
}

constexpr Wording BandwidthWords{
    "audio {hz} Hz{drop?, a sharp edge (everything above {drop} dB lower)}; encoder lowpass {lowpass}",
    "Audio {hz} Hz{drop?, eine scharfe Kante (alles darüber {drop} dB leiser)}; Tiefpass des Encoders "
    "{lowpass}"};
constexpr Wording LowpassUnknown{"unknown", "unbekannt"};
constexpr Wording LowpassOfTag{"{hz} Hz (LAME tag)", "{hz} Hz (LAME-Tag)"};
constexpr Wording LowpassOfBitrate{"{hz} Hz (by bitrate)", "{hz} Hz (nach der Bitrate)"};

// "audio 16538 Hz, a sharp edge (everything above 45.2 dB lower); encoder lowpass 20500 Hz (LAME
// tag)": a decimal point in English, a decimal comma in German.
std::string bandwidthText(const StreamInfo& info, Language language) {
    // info.bandwidth must be set; streamRows() tests that before it calls.
    const AudioBandwidth& bandwidth = *info.bandwidth;
    Sentence text(BandwidthWords);
    text.number("hz", bandwidth.audioHz);
    // Without a sharp edge the drop stays unfilled, and the sentence goes straight from the
    // audio's limit to the encoder's lowpass.
    if (bandwidth.sharpEdge) {
        std::array<char, 32> drop{};
        // One decimal is kept: a drop of 45.23 dB reads "45.2", and "45,2" in German.
        std::snprintf(drop.data(), drop.size(), "%.1f", bandwidth.edgeDropDb);
        std::string digits(drop.data());
        if (language == Language::German)
            std::replace(digits.begin(), digits.end(), '.', ',');
        text.text("drop", std::move(digits));
    }
    const std::optional<EncoderLowpass> lowpass = encoderLowpass(info);
    // The slot takes either a fixed word or a sentence with a figure of its own. Passing that
    // sentence through list(), not as finished text, lets its words follow the language as well.
    if (!lowpass)
        text.phrase("lowpass", LowpassUnknown);
    else
        text.list("lowpass", {Sentence(lowpass->source == EncoderLowpass::Source::LameTag ? LowpassOfTag
                                                                                          : LowpassOfBitrate)
                                  .number("hz", lowpass->hz)});
    return text.in(language);
}

// The labels are the same in both languages; `language` reaches the values alone.
ReportRows streamRows(const StreamInfo& info, Language language) {
    ReportRows rows;
    rows.push_back({"First Frame",
                    {info.firstFrameOffset ? std::to_string(*info.firstFrameOffset)
                                           : std::string(NoFrame.in(language))}});
    // The row also appears with 0 bytes skipped when a sync was rejected, which would otherwise go
    // untold.
    if (info.skippedBeforeFirstFrame != 0 || info.rejectedSyncs.count > 0)
        rows.push_back({"Skipped", {skippedText(info, language)}});
    // Without a frame there is no version, layer, rate or mode to tell, and no bitrate.
    if (info.firstFrameOffset)
        addFrameRows(rows, info, language);
    else
        rows.push_back({"Frames", {std::to_string(info.frames)}});
    // From here to the CRC row each stream gets the same rows, whether or not there is something
    // to tell. An empty list of tags is printed as "none" by rowText().
    rows.push_back({"Sync Losses", syncLossTexts(info, language)});
    rows.push_back({"Truncated Last Frame", {std::string(yesNo(info.truncatedLastFrame()))}});
    rows.push_back({"Tags", tagTexts(info, language)});
    rows.push_back(
        {"Info Frame", {info.info ? infoText(*info.info, language) : std::string(NoFrame.in(language))}});
    rows.push_back(
        {"Encoder",
         {info.encoder ? encoderText(*info.encoder, language) : std::string(NoFrame.in(language))}});
    rows.push_back({"CRC",
                    {Sentence(CrcWords)
                         .number("checked", info.crc.checked)
                         .number("failed", info.crc.failed)
                         .in(language)}});
    // The bandwidth and the digest get a row only where the analysis has filled them in, so a
    // missing row means not determined, not none.
    if (info.bandwidth)
        rows.push_back({"Bandwidth", {bandwidthText(info, language)}});
    if (info.audioDigest)
        rows.push_back({"Audio Digest", {"SHA-256 " + *info.audioDigest}});
    return rows;
}

// The pointers lead to constants that live as long as the program, so the caller may keep them.
std::vector<const Wording*> reportWordings() {
    std::vector<const Wording*> wordings(StreamWordings.begin(), StreamWordings.end());
    wordings.insert(wordings.end(), {&BandwidthWords, &LowpassUnknown, &LowpassOfTag, &LowpassOfBitrate});
    return wordings;
}

std::string clockText(double seconds, bool millis) {
    // Rounding comes before the split into hours, minutes and seconds, so that a carry reaches
    // them all: 59.9996 s with millis becomes 60000 and reads "1:00,000", not "0:59,1000". Without
    // millis the variable holds whole seconds. A negative duration counts as 0.
    const auto thousandths =
        static_cast<long long>(std::llround(std::max(seconds, 0.0) * (millis ? 1000.0 : 1.0)));
    const long long whole = millis ? thousandths / 1000 : thousandths;
    // Room for 19 digits of hours, six characters of minutes and seconds, four of milliseconds and
    // the terminating zero.
    std::array<char, 48> text{};
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    // Minutes are padded to two digits only behind hours: 3725 s gives "1:02:05", 125 s gives
    // "2:05".
    int length = hours > 0
                     ? std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", hours, minutes, rest)
                     : std::snprintf(text.data(), text.size(), "%lld:%02lld", minutes, rest);
    // Writes on from the terminating zero of the first part, which `length` does not count.
    if (millis)
        length += std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length),
                                ",%03lld", thousandths % 1000);
    return {text.data(), static_cast<std::size_t>(length)};
}

// The findings keep the order of the check. Without one the list stays empty, and rowText() prints
// "none".
ReportRows checkRows(const StreamCheck& check) {
    std::vector<std::string> findings(check.findings.size());
    std::transform(check.findings.begin(), check.findings.end(), findings.begin(), findingText);
    return {{"Verdict", {std::string(verdictText(check.verdict))}}, {"Findings", std::move(findings)}};
}

std::string rowsText(const ReportRows& rows, std::size_t width) {
    std::string text;
    for (const ReportRow& row : rows)
        text += rowText(row, width);
    return text;
}

std::string streamReport(const StreamInfo& info) {
    return "\nStream\n" + rowsText(streamRows(info, Language::English), StreamLabelWidth);
}

// Each range gets one line of five columns with tabs between them: offset, length, kind, frames
// and note.
std::string mapReport(const FileMap& map) {
    std::string text = "\nMap\n";
    for (const MapRange& range : map.ranges()) {
        text += std::to_string(range.offset) + '\t' + std::to_string(range.length) + '\t';
        text += rangeKindText(range.kind);
        text += '\t';
        // Only these two kinds have a frame count to tell. The others get "-", which keeps the
        // number of columns and cannot be mistaken for a count of 0.
        const bool counted = range.kind == RangeKind::Audio || range.kind == RangeKind::OtherStream;
        text += counted ? std::to_string(range.frames) : "-";
        text += '\t' + range.note + '\n';
    }
    // Says how many ranges the map left out, so that a shortened list is not taken for the whole
    // file.
    if (map.omitted() > 0)
        text += std::to_string(map.omitted()) + " more ranges not listed\n";
    return text;
}

std::string findingSummary(const Finding& finding, Language language) {
    return occurrenceText(finding.code, finding.offset, finding.count, language);
}

// Has a single blank after the severity, where findingText() pads it to a column for lists.
std::string findingLine(const Finding& finding) {
    return std::string(severityText(finding.severity)) + " " + findingSummary(finding) + ": " +
           finding.message();
}

ReportRows repairRows(const RepairPlan& plan, const std::string& result) {
    std::vector<std::string> actions(plan.actions.size());
    std::transform(plan.actions.begin(), plan.actions.end(), actions.begin(),
                   [](const RepairAction& action) { return repairActionText(action); });
    std::vector<std::string> left(plan.notRepaired.size());
    std::transform(plan.notRepaired.begin(), plan.notRepaired.end(), left.begin(),
                   [](const UnrepairedFinding& finding) { return unrepairedText(finding); });
    // The word is put into the rows themselves, so a caller that shows them without rowText() has
    // it too.
    if (actions.empty())
        actions.emplace_back("none");
    if (left.empty())
        left.emplace_back("none");
    return {{"Actions", std::move(actions)}, {"Not Repaired", std::move(left)}, {"Result", {result}}};
}

std::string repairReport(const RepairPlan& plan, const std::string& result) {
    return "\nRepair\n" + rowsText(repairRows(plan, result), StreamLabelWidth);
}

std::string repairActionText(const RepairAction& action, Language language) {
    // A one-byte action at 417 reads "CODE at 417 (1 byte): " and then its reason.
    return Sentence(ActionWords)
               .text("code", std::string(repairCodeName(action.code)))
               .number("at", action.offset)
               .number("length", action.length)
               .in(language) +
           ": " + action.reasonText(language);
}

std::string unrepairedText(const UnrepairedFinding& finding, Language language) {
    // Shares occurrenceText() with findingSummary(), so a finding left unrepaired is named just as
    // it is in the check.
    return occurrenceText(finding.code, finding.offset, finding.count, language) + ": " +
           finding.reasonText(language);
}

std::string checkLine(std::string_view fileName, const StreamCheck& check) {
    std::string line = printableName(fileName);
    line += ": ";
    line += verdictText(check.verdict);
    // Findings that leave the verdict at Ok are not named on this line; checkReport() lists them.
    // Otherwise the first follows a colon and the others commas, each with its place and count.
    if (check.verdict != Verdict::Ok) {
        for (std::size_t i = 0; i < check.findings.size(); ++i)
            line += (i == 0 ? ": " : ", ") + findingSummary(check.findings[i]);
    }
    line += '\n';
    return line;
}

std::string checkReport(const StreamCheck& check) {
    // Begins without the empty line that the stream, map and repair sections put before their
    // headings.
    return "Check\n" + rowsText(checkRows(check), StreamLabelWidth);
}

} // namespace mpeg
