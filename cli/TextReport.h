#pragma once

#include "cli/Report.h"

namespace cli {

class Console;

// The results as lines of text, one block per file, blocks separated by an empty line:
//
//   File:          a.mp3
//   Sync Word:     Sync ok
//   ...                           (the thirteen fields, labelled as in the window)
//   Bitrate Index: 9
//
//   Stream                        (with the details: the stream report, see ReportText.h)
//   First Frame:          0
//   ...
//   Ein Teilstrich = 2 MPEG Blöcke
//   0<TAB>417                     (column number and value, one line per column)
//
//   frame<TAB>offset<TAB>...      (with the frames, after an empty line: the column names and
//   0<TAB>0<TAB>417<TAB>...        one line per frame, see FrameTable.h)
//
// A file whose header cannot be read prints nothing here; its error goes to standard error.
class TextReport : public Report {
public:
    explicit TextReport(Console& console);

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void details(const mpeg::StreamInfo& info) override;
    void beginFrames() override;
    void frame(const mpeg::FrameRecord& record) override;
    void scale(std::int64_t blocksPerColumn) override;
    void column(std::int64_t column, int value) override;
    void failure(const mpeg::IoError& error) override;
    void endFile() override;
    void finish() override;

private:
    Console& console_;
    std::string fileName_;
    std::string frameLine_; // reused for every frame: millions of lines, no allocation each
    bool printedAny_ = false;
};

} // namespace cli
