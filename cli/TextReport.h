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
// A file whose header cannot be read prints nothing here; its error goes to standard error.
class TextReport : public Report {
public:
    explicit TextReport(Console& console);

    void beginFile(const std::string& fileName) override;
    void header(const mpeg::FrameHeader& header) override;
    void details(const mpeg::StreamInfo& info) override;
    void scale(std::int64_t blocksPerColumn) override;
    void column(std::int64_t column, int value) override;
    void failure(const mpeg::IoError& error) override;
    void endFile() override;
    void finish() override;

private:
    Console& console_;
    std::string fileName_;
    bool printedAny_ = false;
};

} // namespace cli
