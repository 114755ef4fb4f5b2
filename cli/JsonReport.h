#pragma once

#include "cli/Report.h"

#include <string_view>

namespace cli {

class Console;

// The results as JSON, one object per file, each object on a line of its own:
//
//   {"file": "a.mp3", "header": {"sync": "Sync ok", ...}, "bitrateIndex": 9, "syncOk": true,
//    "check": {"verdict": "ok", "findings": []}, "stream": {"firstFrameOffset": 0, ...},
//    "scan": {"blocksPerColumn": 2, "columns": [417, 2, 4]}}
//
// As one array (Layout::Array), or as bare lines without an array around them (Layout::Lines),
// for a reader that takes one file at a time. data/mpegheader-cli.schema.json describes both.
//
// "check" is there when the check was asked for, "stream" when the details were and "scan" when a
// scan was started. A file
// that fails carries
// "error": {"code": 2, "message": "Datei nicht gefunden."}, next to whatever was read before
// the failure. Every string comes out as valid UTF-8: a file name that is not has each invalid
// byte replaced by U+FFFD.
//
// The text is handed to the console as the results come, member by member and column by column,
// so that the memory a run takes does not grow with the columns of a scan or the number of files:
// an endless input gives an endless array, written out in pieces as it goes. Each file's object
// is written out as soon as the file is done. Its members come in the order the results do, which
// is the order of the keys above.
class JsonReport : public Report {
public:
    enum class Layout { Array, Lines };

    explicit JsonReport(Console& console, Layout layout = Layout::Array);

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void check(const mpeg::StreamCheck& check) override;
    void details(const mpeg::StreamInfo& info) override;
    void scale(std::int64_t blocksPerColumn) override;
    void column(std::int64_t column, int value) override;
    void failure(const mpeg::IoError& error) override;
    void endFile() override;
    void finish() override;

private:
    // Writes ,"key": and then the value, as the object's next member.
    void member(std::string_view key, std::string_view value);
    // Closes the scan's column array and object, when a scan is open.
    void endScan();

    Console& console_;
    Layout layout_;
    bool inScan_ = false;
    bool anyColumn_ = false;
    bool wroteAny_ = false;
};

} // namespace cli
