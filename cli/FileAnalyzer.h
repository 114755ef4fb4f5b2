#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mpeg {
class IoError;
}

namespace cli {

class Console;
class FileNames;
class Report;
class ScanProgress;

// Runs the header decode and, when asked, the stream walk and the block fill scan on one file
// after another and hands the results to a report. A file that cannot be read is reported to the
// report and as "FILE: message." on standard error, and the next file follows; so is a folder or
// a list of names that cannot be read.
//
// A file whose header cannot be read is neither walked nor scanned: a missing or unreadable file
// would only fail once more, and one shorter than the header holds no frame and no block. Each
// file thus has at most one error. A scan that fails part way keeps the columns reported until
// then.
class FileAnalyzer {
public:
    struct Options {
        bool details = false;                    // walk the stream for its details
        std::optional<std::int64_t> scanColumns; // scan with this many columns
        ScanProgress* progress = nullptr;        // shows how far long scans have come
    };

    FileAnalyzer(Report& report, Console& console, Options options);

    // Analyses the files in the order they come and finishes the report. True when every file
    // could be read whole.
    bool analyze(FileNames& files);

private:
    bool analyzeFile(const std::string& fileName, const std::string& progressLabel);
    void reportFailure(const std::string& name, const mpeg::IoError& error);
    void scan(const std::string& fileName, const std::string& progressLabel);

    Report& report_;
    Console& console_;
    Options options_;
};

} // namespace cli
