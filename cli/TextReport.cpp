#include "cli/TextReport.h"

#include "analysis/BlockScan.h"
#include "analysis/ReportText.h"
#include "cli/Console.h"

#include <array>
#include <charconv>
#include <string_view>

namespace cli {

TextReport::TextReport(Console& console)
    : console_(console) {}

void TextReport::beginFile(const std::string& fileName) {
    fileName_ = fileName;
}

void TextReport::header(const mpeg::FrameHeader& header) {
    if (printedAny_)
        console_.write("\n");
    printedAny_ = true;
    console_.write(mpeg::headerReport(fileName_, header));
}

void TextReport::details(const mpeg::StreamInfo& info) {
    console_.write(mpeg::streamReport(info));
}

void TextReport::scale(std::int64_t blocksPerColumn) {
    console_.write(mpeg::ScaleText(blocksPerColumn) + '\n');
    // Header and scale stay on screen while the blocks are read.
    console_.flush();
}

void TextReport::column(std::int64_t column, int value) {
    // Called for every column of a scan: format without streams or allocations.
    std::array<char, 48> line{};
    char* end = std::to_chars(line.data(), line.data() + 20, column).ptr;
    *end++ = '\t';
    end = std::to_chars(end, end + 12, value).ptr;
    *end++ = '\n';
    console_.write(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
}

// The error line goes to standard error; the text on standard output shows nothing of it.
void TextReport::failure(const mpeg::IoError& /*error*/) {}

void TextReport::endFile() {}

void TextReport::finish() {
    console_.flush();
}

} // namespace cli
