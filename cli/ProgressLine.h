#pragma once

#include <string_view>

namespace cli {

// The one line on standard error that tells how far a long task has come, drawn over and over.
class ProgressLine {
public:
    virtual ~ProgressLine() = default;

    // Replaces the line with `text` (no line break).
    virtual void progress(std::string_view text) = 0;
    // Erases the line, if one is shown.
    virtual void clearProgress() = 0;
};

} // namespace cli
