#include "ReportText.h"

#include <algorithm>
#include <array>

namespace mpeg {

namespace {

// The window's labels, in the order of the thirteen header texts.
constexpr std::array<std::string_view, HeaderTextCount> HeaderLabels{
    "Sync Word", "MPEG Version", "MPEG Layer",  "Protected", "Bitrate",       "Sampling Rate", "Padding Bit",
    "Private",   "Mode",         "Joint Bands", "Copyright", "Original Home", "Deemphasis",
};

// Wide enough for the longest header label and its colon, "Original Home:", and one blank.
constexpr std::size_t HeaderLabelWidth = 15;

} // namespace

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

// Not written yet: the heading only.
std::string streamReport(const StreamInfo& /*info*/) {
    return "Stream\n";
}

} // namespace mpeg
