#include "analysis/ReportText.h"

#include <algorithm>
#include <array>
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
    std::string text = labelledLine("File", fileName, HeaderLabelWidth);
    for (std::size_t i = 0; i < HeaderLabels.size(); ++i)
        text += labelledLine(HeaderLabels[i], header.texts[i], HeaderLabelWidth);
    text += labelledLine("Bitrate Index", std::to_string(header.fields.BitrateIndex), HeaderLabelWidth);
    return text;
}

std::string streamReport(const StreamInfo& info) {
    std::string text = "\nStream\n";
    text +=
        labelledLine("First Frame", info.firstFrameOffset ? std::to_string(*info.firstFrameOffset) : "none",
                     StreamLabelWidth);
    if (info.skippedBeforeFirstFrame != 0)
        text += labelledLine("Skipped", std::to_string(info.skippedBeforeFirstFrame) + " bytes",
                             StreamLabelWidth);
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

} // namespace mpeg
