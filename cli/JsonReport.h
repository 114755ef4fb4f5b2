#pragma once

#include "cli/Report.h"

#include <string_view>

namespace cli {

class Output;

// The results as JSON, one object per file, each object on a line of its own:
//
//   {"file": "a.mp3", "header": {"sync": "Sync ok", ...}, "bitrateIndex": 9, "syncOk": true,
//    "check": {"verdict": "ok", "findings": []}, "stream": {"firstFrameOffset": 0, ...},
//    "scan": {"blocksPerColumn": 2, "columns": [417, 2, 4]}}
//
// As one array (Layout::Array), or as bare lines without an array around them (Layout::Lines),
// for a reader that takes one file at a time. data/mpegheader-cli.schema.json describes both.
//
// With the frames, the array's objects have "frameList" after "syncOk": an array of one object
// per frame, {"frame": 0, "offset": 216, "length": 417, ...}. As lines, each frame is a line of
// its own instead, with "file" first, and a file's frame lines come before its object; so the
// object's first members wait for the walk (they are a few hundred bytes), the frames do not.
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
// is the order of the keys above. A frame list is written as the walk goes, like the columns.
class JsonReport : public Report {
public:
    enum class Layout { Array, Lines };

    explicit JsonReport(Output& console, Layout layout = Layout::Array);

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void check(const mpeg::StreamCheck& check) override;
    void details(const mpeg::StreamInfo& info) override;
    void map(const mpeg::FileMap& map) override;
    void repair(const RepairOutcome& outcome) override;
    void beginFrames() override;
    void frame(const mpeg::FrameRecord& record) override;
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
    // Closes the frame list, when one is open.
    void endFrames();
    // Writes a part of the file's object, or holds it while the frame lines may still come.
    void write(std::string_view text);
    // Writes what was held of the object: its frame lines are done.
    void release();

    Output& console_;
    Layout layout_;
    bool inScan_ = false;
    bool anyColumn_ = false;
    bool inFrames_ = false;
    bool anyFrame_ = false;
    bool holding_ = false;
    std::string held_;
    std::string fileJson_;  // the file's name as JSON, which every frame line repeats
    std::string frameText_; // reused for every frame: millions of them, no allocation each
};

} // namespace cli
