#pragma once

#include "cli/Report.h"

#include <string>

namespace cli {

class Output;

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
// With the check, each file's check line comes first, and the block, when there is one, follows
// it with the check report between the header lines and the rest:
//
//   a.mp3: errors: sync-loss at 2089 (2)
//   File:          a.mp3
//   ...
//   Bitrate Index: 9
//
//   Check
//   Verdict:              errors
//   Findings:             error    sync-loss at 2089 (2): 100 bytes skipped at 2089; ...
//
//   Stream
//   ...
//
// With the check lines alone there are no blocks and no empty lines: one line per file. With the
// check, each file's text is written out as soon as the file is done.
//   frame<TAB>offset<TAB>...      (with the frames, after an empty line: the column names and
//   0<TAB>0<TAB>417<TAB>...        one line per frame, see FrameTable.h)
//
// A file whose header cannot be read prints nothing here; its error goes to standard error.
class TextReport : public Report {
public:
    // What each file gets.
    struct Sections {
        bool checkLine = false; // its check line (when there is a check)
        bool blocks = true;     // its header lines and whatever follows them
    };

    // Header blocks only, without check lines.
    explicit TextReport(Output& console);
    TextReport(Output& console, Sections sections);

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
    // Starts a file's output, once per file: an empty line before every file's but the first,
    // when there are blocks to separate.
    void beginOutput();
    // Writes the header lines held back for the check line, if they still wait.
    void writeHeldHeader();

    Output& console_;
    Sections sections_;
    std::string fileName_;
    std::string heldHeader_;   // the header lines, until the check line has gone before them
    std::string frameLine_;    // reused for every frame: millions of lines, no allocation each
    bool fileStarted_ = false; // the file's output has begun
};

} // namespace cli
