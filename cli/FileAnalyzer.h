#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class Console;
class Report;
class ScanProgress;

// Runs the header decode and, when asked, the block fill scan on one file after another and
// hands the results to a report. A file that cannot be read is reported to the report and as
// "FILE: message." on standard error, and the next file follows.
//
// A file whose header cannot be read is not scanned: a missing or unreadable file would only
// fail once more, and one shorter than the header holds no block. Each file thus has at most
// one error. A scan that fails part way keeps the columns reported until then.
class FileAnalyzer {
public:
    // Scans with `scanColumns` columns when set, otherwise reads headers only. With a progress
    // display, long scans show how far they have come.
    FileAnalyzer(Report& report, Console& console, std::optional<std::int64_t> scanColumns,
                 ScanProgress* progress = nullptr);

    // Analyses the files in the given order and finishes the report. True when every file
    // could be read whole.
    bool analyze(const std::vector<std::string>& fileNames);

private:
    bool analyzeFile(const std::string& fileName, const std::string& progressLabel);
    void scan(const std::string& fileName, const std::string& progressLabel);

    Report& report_;
    Console& console_;
    std::optional<std::int64_t> scanColumns_;
    ScanProgress* progress_;
};

} // namespace cli
