#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/io/IoError.h"
#include "analysis/repair/RepairPlan.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/FrameRecord.h"
#include "analysis/walk/StreamInfo.h"
#include "cli/Report.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

// A file's report calls and its lines for standard error, held while the file waits for its turn
// to be written out, and then handed in their order to the run's report (replay). Each call is a
// few dozen bytes: the large results (the details, the check, the map, a repair) are held by
// pointer, so that a file's frames and columns can be held in thousands.
class ReportRecording : public Report {
public:
    // A line for standard error: an error of the file, or a notice the run tells once.
    using Lines = std::function<void(const std::string& line, bool notice)>;

    // How many calls and lines are held.
    std::size_t size() const { return calls_.size(); }

    // Hands what is held to `report` and `lines`, in the order it came, and forgets it.
    void replay(Report& report, const Lines& lines);

    void error(std::string line);
    void notice(std::string line);

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void check(const mpeg::StreamCheck& check) override;
    void details(const mpeg::StreamInfo& info) override;
    void map(const mpeg::FileMap& map) override;
    void repair(const RepairOutcome& outcome) override;
    void beginFrames() override;
    void frame(const mpeg::FrameRecord& record) override;
    void scale(std::int64_t blocksPerColumn) override;
    void column(std::int64_t column, int value) override;
    void failure(const mpeg::IoError& error) override;
    void endFile() override;
    // The run's, never a file's: nothing is held for it.
    void finish() override {}

private:
    struct BeginFile {
        std::string name;
    };
    struct Repair {
        RepairOutcome outcome;
        std::optional<mpeg::RepairPlan> plan; // what outcome.plan pointed to
    };
    struct BeginFrames {};
    struct Scale {
        std::int64_t blocksPerColumn;
    };
    struct Column {
        std::int64_t column;
        int value;
    };
    struct EndFile {};
    struct Line {
        std::string text;
        bool notice;
    };
    using Call =
        std::variant<BeginFile, std::unique_ptr<mpeg::FrameHeader>, std::unique_ptr<mpeg::StreamCheck>,
                     std::unique_ptr<mpeg::StreamInfo>, std::unique_ptr<mpeg::FileMap>,
                     std::unique_ptr<Repair>, BeginFrames, mpeg::FrameRecord, Scale, Column,
                     std::unique_ptr<mpeg::IoError>, EndFile, Line>;

    std::vector<Call> calls_;
};

} // namespace cli
