#pragma once

#include "cli/ProgressLine.h"

#include <string_view>

namespace cli {

// Where a report writes: standard output and standard error, in the order the lines are given,
// and the progress line. The Console is the run's; a file analysed beside others writes into one
// that holds its bytes until the file's turn comes (see Batch).
class Output : public ProgressLine {
public:
    // Appends to standard output.
    virtual void write(std::string_view text) = 0;

    // Writes one line to standard error, after everything written to standard output so far.
    virtual void error(std::string_view line) = 0;

    // Writes out everything collected for standard output.
    virtual void flush() = 0;

    // What stands between the outputs of two files: `first` before the first file's, `later`
    // before every other one's ("[\n" and ",\n" in a JSON array, an empty line between blocks of
    // text). Which it is, is the run's to know: for a file written out later, when its turn comes.
    virtual void separate(std::string_view first, std::string_view later) = 0;

    // Whether a separator has been written so far: whether any file wrote its output.
    virtual bool separated() const = 0;
};

} // namespace cli
