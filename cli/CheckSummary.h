#pragma once

#include "analysis/check/StreamCheck.h"
#include "cli/FileOutcome.h"

#include <array>
#include <cstdint>
#include <string>

namespace cli {

// The files of a run with --check, counted by their verdicts, for the summary line on standard
// error and the exit status. A file that could not be read whole has no verdict of its own: it
// counts as unreadable, whatever its walk had found.
class CheckSummary {
public:
    // Counts a file by what became of it; a file that a stop cut short counts for nothing.
    void add(const FileOutcome& outcome);

    // True when any file's verdict is "errors".
    bool anyErrors() const;

    // "5 files checked: 2 ok, 1 with warnings, 1 with errors, 1 unreadable".
    std::string text() const;

private:
    std::array<std::int64_t, 3> verdicts_{}; // by Verdict: ok, warnings, errors
    std::int64_t unreadable_ = 0;
    std::int64_t unwritten_ = 0;
};

} // namespace cli
