#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "cli/FileOutcome.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace mpeg {
class InputFile;
class Spectrogram;
struct StreamInfo;
class IoError;
struct RepairStart;
} // namespace mpeg

namespace cli {

class FileOutput;
class Interruption;
struct NextFile;
struct RepairOutcome;

// Runs the header decode and, when asked, the stream walk, its check and the block fill scan on
// one file and hands the results to the file's output. A file that cannot be read is reported to
// the report and as "FILE: message." on standard error; so is a folder or a list of names that
// cannot be read. It keeps nothing between files: several threads may analyse files at once.
//
// Each file is opened once, and the header, the walk and the scan read that one open file: the
// scan gets the header's four bytes first and reads on from there, so that a pipe, which hands
// out its bytes only once, is scanned from its first byte. The walk reads the file from offset 0
// again and looks at its end for tags; a file that cannot be positioned, a pipe, fails there with
// the system's ESPIPE, before it is read any further.
//
// With the frames, the report hears of every frame of the walk. They come during the walk that
// finds the details, or, when they are to come last, from a walk of their own after the scan (a
// second walk when the details are asked for too: the frames of a long file are too many to keep
// until the details are known). A pipe, which cannot be walked, then fails before its scan, as it
// does when the walk comes first.
//
// A file whose header cannot be read is neither walked nor scanned: a missing or unreadable file
// would only fail once more, and one shorter than the header holds no frame and no block. Each
// file thus has at most one error. A scan that fails part way keeps the columns reported until
// then.
//
// A stop request ends the walk or the scan at its next block: the file gets neither endFile nor
// any further result. One that comes while a repaired copy takes its name is too late for it: the
// file's results come whole, the repair's among them, and a line on standard error says so.
class FileAnalyzer {
public:
    struct Options {
        bool details = false; // walk the stream for its details
        bool check = false;   // walk the stream and judge what it found
        bool map = false;     // walk the stream and map every byte
        bool deep = false;    // look inside the frames for the check
        bool digest = false;  // the audio digest in the details
        // A spectrogram picture of each file's Layer III stream into this folder (empty: none),
        // its plot this many columns wide.
        std::string spectrogramDir;
        int spectrogramWidth = 1024;
        // Repair each file (the walk is then the repair's, and judges it): plan only, write copies
        // into `outputDir`, or replace the files.
        enum class Repair { None, DryRun, OutputDir, InPlace } repair = Repair::None;
        std::string outputDir;
        bool keepBackup = true;                      // with Repair::InPlace, NAME.orig
        bool keepTimes = false;                      // with Repair::InPlace, the original's times
        bool frames = false;                         // hand every frame of the walk to the report
        bool framesLast = false;                     // the frames after the details and the scan
        std::optional<std::int64_t> scanColumns;     // scan with this many columns
        std::optional<std::int64_t> blocksPerColumn; // scan with groups of this size instead
        bool progress = false;                       // show how far long scans have come
        std::stop_token stop;
        // Where given, a second signal waits while a copy takes its name.
        Interruption* interruption = nullptr;
    };

    explicit FileAnalyzer(Options options);

    // Analyses one file of the run (or reports the failure that stands in its place) into `out`;
    // `progressLabel` names it on the progress line ("Scan 2/5").
    FileOutcome analyze(const NextFile& file, const std::string& progressLabel, FileOutput& out) const;

private:
    FileOutcome analyzeFile(const NextFile& named, const std::string& progressLabel, FileOutput& out) const;
    // Both false when a stop request cut them short; failures throw IoError.
    // Walks the file, handing its frames to the report when `frames`; with a `verdict` to fill, the
    // walk is the one for the check and the details, which it reports as asked.
    // `pictureFailed` learns whether the spectrogram picture could not be written.
    bool walk(mpeg::InputFile& file, const NextFile& named, bool frames, mpeg::Verdict* verdict,
              FileOutput& out, bool* pictureFailed = nullptr) const;
    // Writes the file's spectrogram picture (--spectrogram); false when it could not be written,
    // which it reports.
    bool writeSpectrogram(const NextFile& named, const mpeg::Spectrogram& spectrogram,
                          const mpeg::StreamInfo& stream, FileOutput& out) const;
    // The repair's walk, plan, copy and proof (see mpeg::planFileRepair); Stopped after a stop.
    FileResult repair(mpeg::InputFile& file, const NextFile& named, mpeg::Verdict& verdict,
                      FileOutput& out) const;
    // Writes, proves and puts in place the copy; the outcome says how it went.
    void writeCopy(mpeg::InputFile& file, const NextFile& named, const mpeg::RepairStart& start,
                   RepairOutcome& outcome, mpeg::Verdict& verdict, FileOutput& out) const;
    bool scan(mpeg::InputFile& file, const std::optional<std::int64_t>& size, const mpeg::HeaderBytes& header,
              const std::string& fileName, const std::string& progressLabel, FileOutput& out) const;
    std::int64_t blocksPerColumn(const std::optional<std::int64_t>& fileSize, FileOutput& out) const;
    static void reportFailure(const std::string& name, const mpeg::IoError& error, FileOutput& out);

    Options options_;
};

} // namespace cli
