#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/io/IoError.h"
#include "analysis/repair/RepairPlan.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/FrameRecord.h"
#include "analysis/walk/StreamInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// What became of a file's repair (--repair).
struct RepairOutcome {
    enum class Result {
        NothingToRepair, // the plan has no action: nothing written
        DryRun,          // the plan alone was asked for
        Written,         // the copy was written, proven and put in its place
        NotWritten,      // the copy could not be written, or did not come out as planned
    };
    const mpeg::RepairPlan* plan = nullptr;
    Result result = Result::NothingToRepair;
    std::optional<std::string> written; // the copy's name
    std::optional<std::string> backup;  // the original's, kept beside the copy with --in-place
    bool verified = false;              // the copy's second walk came out as the plan said
    std::optional<mpeg::StreamCheck> copyCheck;
    std::string message; // why it was not written
};

// The outcome in words: "nothing to repair", "dry run: nothing written", "written to out/a.mp3
// and verified: ok", "repaired in place and verified: ok; the original kept as a.mp3.orig",
// "not written: ...". Names escaped as printableName() does.
std::string repairResultText(const RepairOutcome& outcome);

// "nothing-to-repair", "dry-run", "written", "not-written": the words scripts rely on.
std::string_view repairResultCode(RepairOutcome::Result result);

// Where the results of the files go, one file after another. For every file the calls come in
// this order: beginFile; header when the first four bytes could be read; once the stream has been
// walked, check when it was asked for, details when they were, map when it was and repair when it
// was; with a scan, scale and
// then column for every complete group; failure when something could not be read; endFile.
// finish comes once, after the last file.
//
// With the frames, beginFrames and then frame for every frame's record of the walk, in file
// order (see mpeg::WalkListener), come after header: while the walk for the check and the details
// goes, before check and details, or, where the analyzer is told to put them last, after the
// scan. A run that is stopped (SIGINT, SIGTERM) ends where it is: the file in progress gets no
// endFile, and finish does not come.
//
// A folder or a list of names that cannot be read is reported like a file: beginFile with its
// name, failure, endFile.
class Report {
public:
    virtual ~Report() = default;

    virtual void beginFile(const std::string& fileName) = 0;
    virtual void header(const mpeg::FrameHeader& header) = 0;
    virtual void check(const mpeg::StreamCheck& check) = 0;
    virtual void details(const mpeg::StreamInfo& info) = 0;
    virtual void map(const mpeg::FileMap& map) = 0;
    virtual void repair(const RepairOutcome& outcome) = 0;
    virtual void beginFrames() = 0;
    virtual void frame(const mpeg::FrameRecord& record) = 0;
    virtual void scale(std::int64_t blocksPerColumn) = 0;
    virtual void column(std::int64_t column, int value) = 0;
    virtual void failure(const mpeg::IoError& error) = 0;
    virtual void endFile() = 0;
    virtual void finish() = 0;
};

} // namespace cli
