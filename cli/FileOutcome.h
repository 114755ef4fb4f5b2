#pragma once

#include "analysis/check/StreamCheck.h"

namespace cli {

// What became of one file of a run, for the summary line and the exit status.
enum class FileResult {
    Judged,     // read whole; its verdict (ok where nothing was judged)
    Unreadable, // the file, a folder or a list of names could not be read whole
    NotWritten, // its repaired copy could not be written
    Stopped,    // a stop request cut it short: it counts for nothing
};

struct FileOutcome {
    FileResult result = FileResult::Judged;
    mpeg::Verdict verdict = mpeg::Verdict::Ok;
};

} // namespace cli
