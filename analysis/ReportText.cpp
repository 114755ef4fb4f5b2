#include "analysis/ReportText.h"

#include "analysis/IoError.h"
#include "analysis/PrintableName.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <vector>

namespace mpeg {

namespace {

// The window's labels, in the order of the thirteen header texts.
constexpr std::array<std::string_view, HeaderTextCount> HeaderLabels{
    "Sync Word", "MPEG Version", "MPEG Layer",  "Protected", "Bitrate",       "Sampling Rate", "Padding Bit",
    "Private",   "Mode",         "Joint Bands", "Copyright", "Original Home", "Deemphasis",
};

// Wide enough for the longest header label and its colon, "Original Home:", and one blank.
constexpr std::size_t HeaderLabelWidth = 15;

// The same for the stream details: "Truncated Last Frame:" and one blank.
constexpr std::size_t StreamLabelWidth = 22;

// A further value of the field above, on a line of its own in the value column.
std::string continuationLine(std::string_view value) {
    std::string line(StreamLabelWidth, ' ');
    line += value;
    line += '\n';
    return line;
}

// A field of several values: the first on the labelled line, the others below it; "none" when
// there are none.
std::string listLines(std::string_view label, const std::vector<std::string>& values) {
    if (values.empty())
        return labelledLine(label, "none", StreamLabelWidth);
    std::string text = labelledLine(label, values.front(), StreamLabelWidth);
    for (std::size_t i = 1; i < values.size(); ++i)
        text += continuationLine(values[i]);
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
    return std::string(digits.data(), end) + " s";
}

std::string secondsOrNone(const std::optional<double>& seconds) {
    return seconds ? secondsText(*seconds) : "none";
}

// "frames 32.705 s, info tag 32.705 s, gapless 32.653 s, size estimate 32.810 s".
std::string durationsText(const Durations& durations) {
    return "frames " + secondsText(durations.frames) + ", info tag " + secondsOrNone(durations.infoTag) +
           ", gapless " + secondsOrNone(durations.gapless) + ", size estimate " +
           secondsOrNone(durations.sizeEstimate);
}

// "100 bytes", and why the first frame is not where the bytes begin: "100 bytes (2 false syncs
// rejected, the first at 10)".
std::string skippedText(const StreamInfo& info) {
    std::string text = std::to_string(info.skippedBeforeFirstFrame) + " bytes";
    const Occurrences& rejected = info.rejectedSyncs;
    if (rejected.count > 0) {
        text += " (" + std::to_string(rejected.count) +
                (rejected.count == 1 ? " false sync rejected" : " false syncs rejected");
        if (rejected.first)
            text += ", the first at " + std::to_string(*rejected.first);
        text += ")";
    }
    return text;
}

// "Info: 1252 frames, 20970894 bytes, TOC, quality 57", leaving out what the tag does not give.
std::string infoText(const InfoTag& info) {
    std::vector<std::string> parts;
    if (info.frames)
        parts.push_back(std::to_string(*info.frames) + " frames");
    if (info.bytes)
        parts.push_back(std::to_string(*info.bytes) + " bytes");
    if (info.toc)
        parts.emplace_back("TOC");
    if (info.quality)
        parts.push_back("quality " + std::to_string(*info.quality));
    std::string text = info.type;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? ": " : ", ") + parts[i];
    return text;
}

// "LAME3.100, CBR, lowpass 17000 Hz, delay 576, padding 1124, tag CRC ok".
std::string encoderText(const EncoderTag& encoder) {
    std::string text = encoder.name.empty() ? std::string() : encoder.name + ", ";
    text += encoder.vbrMethod;
    if (encoder.lowpassHz)
        text += ", lowpass " + std::to_string(*encoder.lowpassHz) + " Hz";
    text += ", delay " + std::to_string(encoder.encoderDelay);
    text += ", padding " + std::to_string(encoder.encoderPadding);
    text += encoder.tagCrcOk ? ", tag CRC ok" : ", tag CRC bad";
    return text;
}

// What the first frame says of the whole stream, and the bitrates of all frames.
std::string frameLines(const StreamInfo& info) {
    const FrameShape& frame = info.firstFrame;
    std::string text = labelledLine("MPEG Version", versionText(frame.version), StreamLabelWidth);
    text += labelledLine("MPEG Layer", layerText(frame.layer), StreamLabelWidth);
    text += labelledLine("Sampling Rate", std::to_string(frame.samplingRate) + " Hz", StreamLabelWidth);
    text += labelledLine("Mode", modeName(info.mode), StreamLabelWidth);
    text += labelledLine("Frames", std::to_string(info.frames), StreamLabelWidth);
    text += labelledLine("Duration", secondsText(info.durationSeconds), StreamLabelWidth);
    text += labelledLine("Durations", durationsText(info.durations), StreamLabelWidth);
    text += labelledLine("Bitrate Mode", bitrateModeText(info.bitrateMode), StreamLabelWidth);
    text += labelledLine("Bitrate", kbitText(info.averageBitrate), StreamLabelWidth);
    text += labelledLine("Min Bitrate", kbitText(info.minBitrate), StreamLabelWidth);
    text += labelledLine("Max Bitrate", kbitText(info.maxBitrate), StreamLabelWidth);
    return text;
}

std::string syncLossLines(const std::vector<SyncLoss>& losses) {
    std::string text = labelledLine("Sync Losses", std::to_string(losses.size()), StreamLabelWidth);
    for (const SyncLoss& loss : losses)
        text += continuationLine("at " + std::to_string(loss.offset) + ", " + std::to_string(loss.skipped) +
                                 " bytes skipped");
    return text;
}

// Wide enough for the longest severity, "warning", and one blank: the summaries line up.
constexpr std::size_t SeverityWidth = 9;

std::string findingText(const Finding& finding) {
    std::string text(severityText(finding.severity));
    text.resize(SeverityWidth, ' ');
    return text + findingSummary(finding) + ": " + finding.message;
}

// The tags listed, and a line for the ID3v2 tags that are not.
std::vector<std::string> tagTexts(const StreamInfo& info) {
    std::vector<std::string> texts(info.tags.size());
    std::transform(info.tags.begin(), info.tags.end(), texts.begin(), [](const TagInfo& tag) {
        return tag.type + " at " + std::to_string(tag.offset) + ", " + std::to_string(tag.size) + " bytes";
    });
    const auto listed = std::count_if(info.tags.begin(), info.tags.end(),
                                      [](const TagInfo& tag) { return tag.type.starts_with("ID3v2"); });
    if (info.id3v2Count > listed)
        texts.push_back(std::to_string(info.id3v2Count - listed) + " more ID3v2 tags, " +
                        std::to_string(info.id3v2Count) + " in all");
    return texts;
}

} // namespace

std::string layerText(int layer) {
    return std::string(layerName(layerCodeOf(layer)));
}

std::string labelledLine(std::string_view label, std::string_view value, std::size_t width) {
    std::string line(label);
    line += ':';
    line.resize(std::max(width, line.size() + 1), ' ');
    line += value;
    line += '\n';
    return line;
}

std::string headerReport(const std::string& fileName, const FrameHeader& header) {
    std::string text = labelledLine("File", printableName(fileName), HeaderLabelWidth);
    for (std::size_t i = 0; i < HeaderLabels.size(); ++i)
        text += labelledLine(HeaderLabels[i], header.texts[i], HeaderLabelWidth);
    text += labelledLine("Bitrate Index", std::to_string(header.fields.BitrateIndex), HeaderLabelWidth);
    return text;
}

std::string failureText(const IoError& error) {
    std::string text = asSentence(error.what());
    if (error.code() == ESPIPE)
        text += " Stream details need a seekable file, not a pipe.";
    return text;
}

std::string streamReport(const StreamInfo& info) {
    std::string text = "\nStream\n";
    text +=
        labelledLine("First Frame", info.firstFrameOffset ? std::to_string(*info.firstFrameOffset) : "none",
                     StreamLabelWidth);
    if (info.skippedBeforeFirstFrame != 0 || info.rejectedSyncs.count > 0)
        text += labelledLine("Skipped", skippedText(info), StreamLabelWidth);
    // Without a frame there is no version, layer, rate or mode to tell, and no bitrate.
    if (info.firstFrameOffset)
        text += frameLines(info);
    else
        text += labelledLine("Frames", std::to_string(info.frames), StreamLabelWidth);
    text += syncLossLines(info.syncLosses);
    text += labelledLine("Truncated Last Frame", yesNo(info.truncatedLastFrame), StreamLabelWidth);
    text += listLines("Tags", tagTexts(info));
    text += labelledLine("Info Frame", info.info ? infoText(*info.info) : "none", StreamLabelWidth);
    text += labelledLine("Encoder", info.encoder ? encoderText(*info.encoder) : "none", StreamLabelWidth);
    text += labelledLine(
        "CRC", std::to_string(info.crc.checked) + " checked, " + std::to_string(info.crc.failed) + " failed",
        StreamLabelWidth);
    return text;
}

std::string findingSummary(const Finding& finding) {
    std::string text(finding.code);
    if (finding.offset)
        text += " at " + std::to_string(*finding.offset);
    if (finding.count > 1)
        text += " (" + std::to_string(finding.count) + ")";
    return text;
}

std::string findingLine(const Finding& finding) {
    return std::string(severityText(finding.severity)) + " " + findingSummary(finding) + ": " +
           finding.message;
}

std::string checkLine(std::string_view fileName, const StreamCheck& check) {
    std::string line = printableName(fileName);
    line += ": ";
    line += verdictText(check.verdict);
    if (check.verdict != Verdict::Ok) {
        for (std::size_t i = 0; i < check.findings.size(); ++i)
            line += (i == 0 ? ": " : ", ") + findingSummary(check.findings[i]);
    }
    line += '\n';
    return line;
}

std::string checkReport(const StreamCheck& check) {
    std::string text = "Check\n";
    text += labelledLine("Verdict", verdictText(check.verdict), StreamLabelWidth);
    std::vector<std::string> findings(check.findings.size());
    std::transform(check.findings.begin(), check.findings.end(), findings.begin(), findingText);
    text += listLines("Findings", findings);
    return text;
}

} // namespace mpeg
