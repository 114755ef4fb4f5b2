#pragma once

#include "cli/CheckSummary.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace cli {

class Console;
class FileAnalyzer;
class FileNames;
class Output;
class Report;

// The files of a run, analysed by `jobs` threads side by side (the calling thread one of them)
// and written out in the order of their names, byte for byte as one thread would write them: the
// report's calls, the lines on standard error, the summary and the exit status.
//
// Each file has a report of its own (made by `reportFor` over the file's output), so that its
// text is made where it is analysed. The file that comes next in the order writes straight to
// the console as it goes; the files after it hold what they write, text and lines in their order,
// until their turn, when the thread that finished the one before writes it out; which separator
// stands before a file's output (Output::separate) is decided then. A file that holds HeldBytes
// waits for its turn, and no thread takes a name more than window() files past the one being
// written out: the memory a run takes does not grow with its files or their lengths.
// Repaired copies are named in the order of the files (FileOutput::awaitTurn), and with
// `sameFileInTurn` (in place) a file waits for an earlier one that is the same file: the results
// are those of one file after another.
//
// A stop request ends the run: the file being written out stops where it is, what it wrote
// stays, and nothing of the files after it is written; finish() does not come, unless the stop
// fell between two files (the one being written out was done whole). A failure to write
// the output (or any other exception in a thread) stops the run the same way and is thrown by
// run() once every thread is done.
class Batch {
public:
    struct Settings {
        std::size_t jobs = 1;
        bool sameFileInTurn = false;
        // The number of files to give the progress label ("Scan 2/5"), when known.
        std::optional<std::size_t> count;
    };

    static constexpr std::size_t HeldBytes = std::size_t{256} << 10;

    // A report over an output: a file's, or the console for the run's finish().
    using ReportFor = std::function<std::unique_ptr<Report>(Output&)>;

    // `stop` is the run's: the one the analyzer's walks and scans watch, asked to stop by the run
    // itself when it fails.
    Batch(ReportFor reportFor, Console& console, const FileAnalyzer& analyzer, Settings settings,
          std::stop_source& stop);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Analyses every file of `files` and finishes the report, unless a stop came first. True when
    // every file could be read whole.
    bool run(FileNames& files);

    // The verdicts of the files written out so far, and those that could not be read.
    const CheckSummary& checkSummary() const { return summary_; }

    // How many files may be analysed at once beyond the one being written out: a few per thread.
    std::size_t window() const { return settings_.jobs * 2; }

private:
    class Channel;

    // One thread's work: file after file, until the names end or the run stops.
    void work(FileNames& files);
    // The next file to analyse and its channel, in the order of the names; nothing at the end.
    Channel* next(FileNames& files);
    // The file is done: writes out what can be written now, in order.
    void complete(Channel& channel);
    // Writes out the files at the front that are done, and lets the first one still at work
    // write straight on. Called with `lock` on mutex_, which it lets go of while it writes.
    void writeOut(std::unique_lock<std::mutex>& lock);
    // Stops the run for a thread's failure, the first of which run() throws.
    void fail(std::exception_ptr failure);
    // A line on standard error; a notice only the first time.
    void writeLine(const std::string& line, bool notice);

    ReportFor reportFor_;
    Console& console_;
    const FileAnalyzer& analyzer_;
    Settings settings_;
    std::stop_source& stop_;

    std::mutex namesMutex_;               // taken before mutex_, never after it
    std::size_t named_ = 0;               // files taken from the names so far
    std::atomic<bool> namesEnded_{false}; // set with both mutexes held

    std::mutex mutex_;
    std::condition_variable_any room_;              // a file has left the window, or the names ended
    std::condition_variable_any sameFile_;          // a file is done (for sameFileInTurn)
    bool writing_ = false;                          // a thread is writing out
    bool cut_ = false;                              // a file being written out was stopped inside
    std::deque<std::unique_ptr<Channel>> inFlight_; // in the order of the names
    CheckSummary summary_;
    bool allRead_ = true;
    bool toldNotice_ = false;
    std::exception_ptr failure_;
};

} // namespace cli
