#include "cli/TextReport.h"

#include "analysis/form/BlockScan.h"
#include "analysis/report/PrintableName.h"
#include "analysis/report/ReportText.h"
#include "analysis/view/FrameTable.h"
#include "cli/Output.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace cli {

TextReport::TextReport(Output& console)
    : TextReport(console, Sections{}) {}

TextReport::TextReport(Output& console, Sections sections)
    : console_(console)
    , sections_(sections) {}

void TextReport::beginFile(const std::string& fileName) {
    fileName_ = fileName;
    heldHeader_.clear();
    fileStarted_ = false;
}

void TextReport::header(const mpeg::FrameHeader& header) {
    if (!sections_.blocks)
        return;
    if (sections_.checkLine) {
        // The check line comes first, and the check needs the walk.
        heldHeader_ = mpeg::headerReport(fileName_, header);
        return;
    }
    beginOutput();
    console_.write(mpeg::headerReport(fileName_, header));
}

void TextReport::check(const mpeg::StreamCheck& check) {
    if (sections_.checkLine) {
        beginOutput();
        console_.write(mpeg::checkLine(fileName_, check));
    }
    if (!sections_.blocks)
        return;
    writeHeldHeader();
    console_.write("\n");
    console_.write(mpeg::checkReport(check));
}

void TextReport::details(const mpeg::StreamInfo& info) {
    if (sections_.blocks)
        console_.write(mpeg::streamReport(info));
}

void TextReport::map(const mpeg::FileMap& map) {
    if (sections_.blocks)
        console_.write(mpeg::mapReport(map));
}

void TextReport::repair(const RepairOutcome& outcome) {
    const std::string result = repairResultText(outcome);
    if (sections_.checkLine) {
        beginOutput();
        const std::string name = mpeg::printableName(fileName_) + ": ";
        std::string lines;
        for (const mpeg::RepairAction& action : outcome.plan->actions)
            lines += name + mpeg::repairActionText(action) + '\n';
        for (const mpeg::UnrepairedFinding& finding : outcome.plan->notRepaired)
            lines += name + "not repaired: " + mpeg::unrepairedText(finding) + '\n';
        console_.write(lines + name + result + '\n');
    }
    if (sections_.blocks)
        console_.write(mpeg::repairReport(*outcome.plan, result));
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

// The error line goes to standard error; the text on standard output shows nothing of it. The
// header lines, read before the failure, are shown as without the check.
void TextReport::failure(const mpeg::IoError& /*error*/) {
    writeHeldHeader();
}

void TextReport::endFile() {
    writeHeldHeader();
    // A check goes over many files: each verdict is out as soon as it is known, as JSON lines are.
    if (sections_.checkLine)
        console_.flush();
}

void TextReport::finish() {
    console_.flush();
}

void TextReport::beginOutput() {
    if (std::exchange(fileStarted_, true))
        return;
    // An empty line between the files' blocks; check lines alone follow one another.
    console_.separate("", sections_.blocks ? "\n" : "");
}

void TextReport::writeHeldHeader() {
    if (heldHeader_.empty())
        return;
    beginOutput();
    console_.write(heldHeader_);
    heldHeader_.clear();
}

} // namespace cli
