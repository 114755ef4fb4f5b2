#pragma once

#include <string_view>

namespace cli {

class ProgressLine;
class Report;

// Where one file of a run puts what it has to say, in its place among the files: its results
// (the report's calls for this one file, beginFile to endFile) and its lines on standard error.
// Files analysed side by side each have one; the run writes them out in the order of the names.
class FileOutput {
public:
    virtual ~FileOutput() = default;

    // The file's results; finish() is the run's, not the file's, and is not called here.
    virtual Report& report() = 0;

    // A line on standard error, after what the file wrote before it.
    virtual void error(std::string_view line) = 0;

    // A line on standard error that a run tells once, at the first file (in the order of the
    // names) that has it to tell.
    virtual void notice(std::string_view line) = 0;

    // The progress line, drawn while this file is the one being written out, not before.
    virtual ProgressLine& progressLine() = 0;

    // Waits until every file before this one has been written out: files side by side give their
    // repaired copies names in the order of the files, as one after the other would. False when a
    // stop request came first.
    virtual bool awaitTurn() = 0;
};

} // namespace cli
