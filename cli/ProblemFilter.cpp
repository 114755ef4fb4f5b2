/*
 * Sorts files by outcome on the way to another report: name and header wait until a check, a
 * failure or the file's end settles the state. pass() then starts the file late in the inner
 * report, and the remaining calls follow directly. An ok check turns them away instead, but is
 * kept in case failure() still needs it.
 */
#include "cli/ProblemFilter.h"

#include <utility>

namespace cli {

ProblemFilter::ProblemFilter(Report& report)
    : report_(report) {}

// owned_ must be initialised before report_, which refers to the object it holds.
ProblemFilter::ProblemFilter(std::unique_ptr<Report> report)
    : owned_(std::move(report))
    , report_(*owned_) {}

void ProblemFilter::beginFile(const std::string& fileName) {
    state_ = State::Holding;
    fileName_ = fileName;
    header_.reset();
    check_.reset();
}

void ProblemFilter::header(const mpeg::FrameHeader& header) {
    header_ = header;
}

void ProblemFilter::check(const mpeg::StreamCheck& check) {
    if (check.verdict == mpeg::Verdict::Ok) {
        state_ = State::Dropping;
        check_ = check;
        return;
    }
    // check_ stays empty here, so pass() replays name and header and this check reaches the report
    // once.
    pass();
    report_.check(check);
}

void ProblemFilter::details(const mpeg::StreamInfo& info) {
    if (state_ == State::Passing)
        report_.details(info);
}

void ProblemFilter::map(const mpeg::FileMap& map) {
    if (state_ == State::Passing)
        report_.map(map);
}

void ProblemFilter::repair(const RepairOutcome& outcome) {
    if (state_ == State::Passing)
        report_.repair(outcome);
}

void ProblemFilter::beginFrames() {
    if (state_ == State::Passing)
        report_.beginFrames();
}

void ProblemFilter::frame(const mpeg::FrameRecord& record) {
    if (state_ == State::Passing)
        report_.frame(record);
}

void ProblemFilter::scale(std::int64_t blocksPerColumn) {
    if (state_ == State::Passing)
        report_.scale(blocksPerColumn);
}

void ProblemFilter::column(std::int64_t column, int value) {
    if (state_ == State::Passing)
        report_.column(column, value);
}

void ProblemFilter::failure(const mpeg::IoError& error) {
    // A file already passing has had its beginFile; a second pass() would start it twice.
    if (state_ != State::Passing)
        pass();
    report_.failure(error);
}

void ProblemFilter::endFile() {
    // Without a check or a failure (a run without the check) nothing tells against the file.
    if (state_ == State::Holding)
        pass();
    // A dropped file gets no endFile, since the report never saw its beginFile.
    if (state_ == State::Passing)
        report_.endFile();
}

void ProblemFilter::finish() {
    report_.finish();
}

void ProblemFilter::pass() {
    state_ = State::Passing;
    report_.beginFile(fileName_);
    if (header_)
        report_.header(*header_);
    if (check_)
        report_.check(*check_);
}

} // namespace cli
