#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/FileAnalyzer.h"
#include "cli/FileNames.h"
#include "cli/Interruption.h"
#include "cli/JsonReport.h"
#include "cli/ProblemFilter.h"
#include "cli/Terminal.h"
#include "cli/TextReport.h"

#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

namespace {

constexpr int Failure = 1;

std::unique_ptr<cli::Report> fullReportFor(const cli::CommandLine& commandLine, cli::Output& output) {
    if (commandLine.json())
        return std::make_unique<cli::JsonReport>(output, cli::JsonReport::Layout::Array);
    if (commandLine.jsonLines())
        return std::make_unique<cli::JsonReport>(output, cli::JsonReport::Layout::Lines);
    // --check alone gives one line per file; the details, the scan and the frames add the files' blocks.
    cli::TextReport::Sections sections;
    sections.checkLine = commandLine.check();
    sections.blocks = !commandLine.check() || commandLine.details() || commandLine.map() ||
                      commandLine.scan() || commandLine.frames();
    return std::make_unique<cli::TextReport>(output, sections);
}

// The report of one file, or of the run's end: with --problems-only behind the filter.
std::unique_ptr<cli::Report> reportFor(const cli::CommandLine& commandLine, cli::Output& output) {
    std::unique_ptr<cli::Report> full = fullReportFor(commandLine, output);
    if (!commandLine.problemsOnly())
        return full;
    return std::make_unique<cli::ProblemFilter>(std::move(full));
}

int outputFailed() {
    std::cerr << "mpegheader-cli: " << cli::Console::WriteFailed().what() << '\n';
    return Failure;
}

} // namespace

int main(int argc, char* argv[]) {
    // Output goes through the Console in large pieces; C stdio is not used next to it.
    std::ios::sync_with_stdio(false);
#ifdef __GLIBC__
    // The files analysed side by side allocate little, and seldom: one pool of memory for all
    // threads, not glibc's one per thread, whose pages each thread would keep for nothing. Each
    // open file's read buffer (1 MiB) is taken from that pool and given back to it, not to the
    // system: handed back and faulted in again for every file, it cost a batch of small files more
    // than their walks, the more so with threads (every page given back stops them all).
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif

    cli::CommandLine commandLine;
    if (const auto status = commandLine.parse(argc, argv, std::cout, std::cerr)) {
        // The help and the version are output too, and may fail to arrive as well.
        if (!std::cout.flush())
            return outputFailed();
        return *status;
    }

    cli::Interruption interruption;
    cli::Console console(std::cout, std::cerr);
    try {
        const bool json = commandLine.json() || commandLine.jsonLines();

        cli::FileAnalyzer::Options options;
        options.details = commandLine.details();
        options.check = commandLine.check();
        options.map = commandLine.map();
        options.deep = commandLine.deep();
        options.digest = commandLine.digest();
        options.spectrogramDir = commandLine.spectrogramDir();
        options.spectrogramWidth = commandLine.spectrogramWidth();
        using Repair = cli::FileAnalyzer::Options::Repair;
        switch (commandLine.repair()) {
        case cli::CommandLine::RepairMode::None:
            break;
        case cli::CommandLine::RepairMode::DryRun:
            options.repair = Repair::DryRun;
            break;
        case cli::CommandLine::RepairMode::OutputDir:
            options.repair = Repair::OutputDir;
            options.outputDir = commandLine.outputDir();
            break;
        case cli::CommandLine::RepairMode::InPlace:
            options.repair = Repair::InPlace;
            options.keepBackup = commandLine.keepBackup();
            options.keepTimes = commandLine.keepTimes();
            break;
        }
        // A copy that grows past the process's file size limit fails its write (EFBIG) and is
        // removed, instead of the signal ending the program with the copy half written.
        if (options.repair != Repair::None)
            std::signal(SIGXFSZ, SIG_IGN);
        options.frames = commandLine.frames();
        // JSON has the frames inside the file's object or before it, text after the other lines.
        options.framesLast = !json;
        if (commandLine.scan()) {
            options.scanColumns = commandLine.columns();
            options.blocksPerColumn = commandLine.blocksPerColumn();
        }
        options.progress = commandLine.scan() && !json && cli::standardErrorIsTerminal();
        // The run's own stop: a signal's, or the run's when a thread fails.
        std::stop_source runStop;
        const std::stop_callback onSignal(interruption.token(), [&runStop] { runStop.request_stop(); });
        options.stop = runStop.get_token();
        options.interruption = &interruption;
        const cli::FileAnalyzer analyzer(options);

        cli::FileNames files({commandLine.files(), commandLine.filesFrom(), commandLine.listSeparator(),
                              commandLine.recursive(), commandLine.allFiles()},
                             std::cin, runStop.get_token());
        cli::Batch batch([&commandLine](cli::Output& output) { return reportFor(commandLine, output); },
                         console, analyzer,
                         {commandLine.jobs(), commandLine.repair() == cli::CommandLine::RepairMode::InPlace,
                          files.count()},
                         runStop);
        const bool allRead = batch.run(files);

        // After a stop the report is left unfinished; what it holds so far still goes out.
        console.flush();
        if (interruption.signal() != 0)
            return interruption.exitStatus();
        if (!commandLine.check())
            return allRead ? 0 : Failure;
        const cli::CheckSummary& summary = batch.checkSummary();
        console.error("mpegheader-cli: " + summary.text());
        if (!allRead)
            return Failure;
        return summary.anyErrors() ? cli::CommandLine::CheckFoundErrors : 0;
    } catch (const cli::Console::WriteFailed&) {
        return outputFailed();
    } catch (const std::exception& error) {
        // The files finished before still reach the reader.
        try {
            console.flush();
        } catch (const cli::Console::WriteFailed&) {
        }
        std::cerr << "mpegheader-cli: " << error.what() << '\n';
        return Failure;
    }
}
