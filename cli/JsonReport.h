#pragma once

#include "Report.h"

#include <memory>
#include <vector>

namespace cli {

class Console;

// The results as JSON, one object per file, each object on a line of its own:
//
//   {"file": "a.mp3", "header": {"sync": "Sync ok", ...}, "bitrateIndex": 9, "syncOk": true,
//    "stream": {"firstFrameOffset": 0, ...}, "scan": {"blocksPerColumn": 2, "columns": [417, 2, 4]}}
//
// As one array (Layout::Array), written out in large pieces, or as bare lines without an array
// around them (Layout::Lines), each written out as soon as its file is done, for a reader that
// takes one file at a time. data/mpegheader-cli.schema.json describes both.
//
// "stream" is there when the details were asked for and "scan" when a scan was started. A file
// that fails carries
// "error": {"code": 2, "message": "Datei nicht gefunden."}, next to whatever was read before
// the failure. Every string comes out as valid UTF-8: a file name that is not has each invalid
// byte replaced by U+FFFD.
class JsonReport : public Report {
public:
    enum class Layout { Array, Lines };

    explicit JsonReport(Console& console, Layout layout = Layout::Array);
    ~JsonReport() override;

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void details(const mpeg::StreamInfo& info) override;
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
    Layout layout_;
    std::unique_ptr<File> file_;
    std::vector<int> columns_;
    bool wroteAny_ = false;
};

} // namespace cli
