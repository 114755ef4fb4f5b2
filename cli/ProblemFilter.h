#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "cli/Report.h"

#include <memory>
#include <optional>
#include <string>

namespace cli {

// Passes on to another report only the files that are not in order: those whose check gives a
// verdict other than ok, and those that could not be read. A file's calls are held back until its
// check or its failure tells which it is (the header, a few hundred bytes); from then on they go
// through at once or are dropped, so a long scan is not held.
//
// A file whose verdict was ok and that fails later, in its scan, is passed on after all, as its
// name, header, check and failure: the details and the columns before the failure are gone by then.
class ProblemFilter : public Report {
public:
    explicit ProblemFilter(Report& report);
    // The same, over a report of its own.
    explicit ProblemFilter(std::unique_ptr<Report> report);

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void check(const mpeg::StreamCheck& check) override;
    void details(const mpeg::StreamInfo& info) override;
    void map(const mpeg::FileMap& map) override;
    void repair(const RepairOutcome& outcome) override;
    // The command line does not give frames with this filter (they come before the verdict); they
    // go through where the file's calls do, and are dropped while they are held.
    void beginFrames() override;
    void frame(const mpeg::FrameRecord& record) override;
    void scale(std::int64_t blocksPerColumn) override;
    void column(std::int64_t column, int value) override;
    void failure(const mpeg::IoError& error) override;
    void endFile() override;
    void finish() override;

private:
    enum class State { Holding, Passing, Dropping };

    // Hands the calls held back to the report; from here on the file's calls go through.
    void pass();

    std::unique_ptr<Report> owned_;
    Report& report_;
    State state_ = State::Holding;
    std::string fileName_;
    std::optional<mpeg::FrameHeader> header_;
    std::optional<mpeg::StreamCheck> check_; // an ok check, dropped unless a failure follows
};

} // namespace cli
