#pragma once

#include "cli/Output.h"

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// The tool's standard output and standard error, and a progress line on standard error.
//
// Output is collected and written in pieces of PieceSize bytes, not line by line. Both streams
// may be the same terminal, so the progress line is erased before anything else is written;
// the next progress update draws it again. Output never ends up behind the progress text.
//
// A write to standard output that fails (a full disk, a reader that has gone away) throws
// WriteFailed: nothing after it could reach the reader either, so the run ends there.
class Console : public Output {
public:
    static constexpr std::size_t PieceSize = std::size_t{64} << 10;

    struct WriteFailed : std::runtime_error {
        WriteFailed()
            : std::runtime_error("the output could not be written") {}
    };

    Console(std::ostream& out, std::ostream& err);

    ~Console() override = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Appends to standard output.
    void write(std::string_view text) override;

    // Writes one line to standard error, after everything written to standard output so far.
    void error(std::string_view line) override;

    // Replaces the progress line with `text` (no line break).
    void progress(std::string_view text) override;

    // Erases the progress line, if one is shown.
    void clearProgress() override;

    // Writes out everything collected for standard output.
    void flush() override;

    void separate(std::string_view first, std::string_view later) override;
    bool separated() const override { return separated_; }

private:
    void writePending();

    std::ostream& out_;
    std::ostream& err_;
    std::string pending_;
    std::string shownProgress_;
    bool separated_ = false;
};

} // namespace cli
