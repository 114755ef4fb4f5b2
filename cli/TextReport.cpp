#include "cli/TextReport.h"

#include "analysis/BlockScan.h"
#include "analysis/FrameTable.h"
#include "analysis/ReportText.h"
#include "cli/Console.h"
#include "cli/PrintableName.h"

#include <array>
#include <charconv>
#include <string_view>

namespace cli {

TextReport::TextReport(Console& console)
    : console_(console) {}

void TextReport::beginFile(const std::string& fileName) {
    // A line break or an escape sequence in the name must not reach the lines or the terminal.
    fileName_ = printableName(fileName);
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

// The table is the last and longest part of a file's lines; the empty line sets it apart from the
// scan's columns, which are tab-separated numbers too.
void TextReport::beginFrames() {
    console_.write("\n");
    console_.write(mpeg::frameTableHeader('\t'));
}

void TextReport::frame(const mpeg::FrameRecord& record) {
    frameLine_.clear();
    mpeg::appendFrameLine(frameLine_, record, '\t');
    console_.write(frameLine_);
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
