#pragma once

#include "Report.h"

#include <memory>
#include <vector>

namespace cli {

class Console;

// The results as one JSON array with one object per file, each object on a line of its own:
//
//   {"file": "a.mp3", "header": {"sync": "Sync ok", ...}, "bitrateIndex": 9, "syncOk": true,
//    "scan": {"blocksPerColumn": 2, "columns": [417, 2, 4]}}
//
// "scan" is there when a scan was started. A file that fails carries
// "error": {"code": 2, "message": "Datei nicht gefunden."}, next to whatever was read before
// the failure. Every string comes out as valid UTF-8: a file name that is not has each invalid
// byte replaced by U+FFFD.
class JsonReport : public Report {
public:
    explicit JsonReport(Console& console);
    ~JsonReport() override;

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void scale(std::int64_t blocksPerColumn) override;
    void column(std::int64_t column, int value) override;
    void failure(const mpeg::IoError& error) override;
    void endFile() override;
    void finish() override;

private:
    struct File;

    // Moves the scan's scale and columns into the file's object.
    void endScan();

    Console& console_;
    std::unique_ptr<File> file_;
    std::vector<int> columns_;
    bool wroteAny_ = false;
};

} // namespace cli
