#include "cli/FileAnalyzer.h"

#include "analysis/check/FileAnalysis.h"
#include "analysis/form/BlockScan.h"
#include "analysis/io/BufferedReader.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/TemporaryFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/repair/RepairCommit.h"
#include "analysis/report/PrintableName.h"
#include "analysis/report/RepairCommitText.h"
#include "analysis/report/ReportText.h"
#include "analysis/walk/StreamObserver.h"
#include "cli/Console.h"
#include "cli/FileNames.h"
#include "cli/Report.h"
#include "cli/ScanProgress.h"

#include <string_view>
#include <utility>

namespace cli {

namespace {

// "Scan" for the only file, "Scan 2/5" when the number of files is known, else "Scan 2".
std::string progressLabel(std::size_t number, std::optional<std::size_t> count) {
    if (count == 1)
        return "Scan";
    std::string label = "Scan ";
    label += std::to_string(number);
    if (count) {
        label += '/';
        label += std::to_string(*count);
    }
    return label;
}

// Hands the walk's frames on to the report as they come, in file order.
class FramesToReport final : public mpeg::StreamObserver {
public:
    explicit FramesToReport(Report& report)
        : report_(report) {}

    void frame(const mpeg::FrameRecord& record) override { report_.frame(record); }

private:
    Report& report_;
};

} // namespace

FileAnalyzer::FileAnalyzer(Report& report, Console& console, Options options)
    : report_(report)
    , console_(console)
    , options_(std::move(options)) {}

bool FileAnalyzer::analyze(FileNames& files) {
    bool allRead = true;
    const std::optional<std::size_t> count = files.count();
    std::size_t number = 0;
    while (!options_.stop.stop_requested()) {
        std::optional<NextFile> file = files.next();
        if (!file) {
            // A list of names cut short by a stop is not the end of the run's files.
            if (!options_.stop.stop_requested())
                report_.finish();
            break;
        }
        ++number;
        std::optional<mpeg::Verdict> verdict;
        if (file->error) {
            report_.beginFile(file->name);
            reportFailure(file->name, *file->error);
            report_.endFile();
        } else {
            verdict = analyzeFile(file->name, progressLabel(number, count));
        }
        if (verdict) {
            summary_.add(*verdict);
        } else {
            if (std::exchange(unwritten_, false))
                summary_.addUnwritten();
            else
                summary_.addUnreadable();
            allRead = false;
        }
    }
    return allRead;
}

std::optional<mpeg::Verdict> FileAnalyzer::analyzeFile(const std::string& fileName,
                                                       const std::string& progressLabel) {
    report_.beginFile(fileName);
    mpeg::Verdict verdict = mpeg::Verdict::Ok;
    try {
        mpeg::InputFile file(fileName);
        mpeg::HeaderBytes header{};
        report_.header(mpeg::readFileHeader(file, header));
        const bool walking = options_.details || options_.check || options_.map;
        const bool scanning = options_.scanColumns || options_.blocksPerColumn;
        const bool framesLast = options_.frames && options_.framesLast;
        const bool framesInWalk = options_.frames && !framesLast;
        // The size the walk and the scan go by, taken once before either reads on.
        const std::optional<std::int64_t> size =
            walking || options_.frames || scanning ? file.knownSize() : std::nullopt;
        // After a stop the run ends: what the file would have counted does not matter.
        if (options_.repair != Options::Repair::None) {
            if (!repair(file, fileName, verdict))
                return verdict;
            if (unwritten_) {
                report_.endFile();
                return std::nullopt;
            }
        } else if ((walking || framesInWalk) && !walk(file, framesInWalk, walking ? &verdict : nullptr)) {
            return verdict;
        }
        if (scanning && !scan(file, size, header, fileName, progressLabel))
            return verdict;
        if (framesLast && !walk(file, true, nullptr))
            return verdict;
        file.close();
    } catch (const mpeg::IoError& error) {
        reportFailure(fileName, error);
        report_.endFile();
        return std::nullopt;
    }
    report_.endFile();
    return verdict;
}

bool FileAnalyzer::walk(mpeg::InputFile& file, bool frames, mpeg::Verdict* verdict) {
    // A pipe fails here, before the report hears of any frame.
    file.seek(0);
    FramesToReport toReport(report_);
    if (frames)
        report_.beginFrames();
    const bool judged = verdict != nullptr;
    mpeg::WalkOptions walkOptions{judged && options_.check, judged && options_.map,
                                  frames ? &toReport : nullptr, options_.stop};
    // Also a walk for the frames alone: their lines say which are damaged.
    walkOptions.deep = options_.deep;
    walkOptions.digest = judged && options_.digest;
    const mpeg::FileWalk walk = mpeg::walkFile(file, walkOptions);
    // A walk cut short has counted part of the stream only.
    if (options_.stop.stop_requested())
        return false;
    if (walk.check) {
        *verdict = walk.check->verdict;
        report_.check(*walk.check);
    }
    if (judged && options_.details)
        report_.details(walk.stream);
    if (walk.map)
        report_.map(*walk.map);
    return true;
}

bool FileAnalyzer::repair(mpeg::InputFile& file, const std::string& fileName, mpeg::Verdict& verdict) {
    const std::optional<mpeg::RepairStart> start = mpeg::planFileRepair(file, options_.deep, options_.stop);
    if (!start)
        return false;
    verdict = start->check.verdict;
    report_.check(start->check);
    if (options_.details)
        report_.details(start->stream);
    if (options_.map)
        report_.map(start->map);
    RepairOutcome outcome;
    outcome.plan = &start->plan;
    if (start->plan.empty())
        outcome.result = RepairOutcome::Result::NothingToRepair;
    else if (options_.repair == Options::Repair::DryRun)
        outcome.result = RepairOutcome::Result::DryRun;
    else
        writeCopy(file, fileName, *start, outcome, verdict);
    if (options_.stop.stop_requested()) {
        if (outcome.result != RepairOutcome::Result::Written)
            console_.error(mpeg::printableName(fileName) + ": not written: stopped; nothing was left behind");
        return false;
    }
    report_.repair(outcome);
    if (outcome.result == RepairOutcome::Result::NotWritten) {
        unwritten_ = true;
        console_.error(mpeg::printableName(fileName) + ": not written: " + outcome.message);
    }
    return true;
}

void FileAnalyzer::writeCopy(mpeg::InputFile& file, const std::string& fileName,
                             const mpeg::RepairStart& start, RepairOutcome& outcome, mpeg::Verdict& verdict) {
    mpeg::RepairTarget target;
    if (options_.repair == Options::Repair::InPlace) {
        target = {mpeg::RepairTarget::Place::InPlace, fileName,
                  options_.keepBackup ? std::optional<std::string>(fileName + ".orig") : std::nullopt};
    } else {
        const std::string& folder = options_.outputDir;
        target.name = (folder.ends_with('/') ? folder : folder + "/") + mpeg::lastPartOf(fileName);
    }
    const mpeg::RepairCommit commit =
        mpeg::commitRepair(file, fileName, start, target, options_.deep, options_.stop);
    if (!commit.written()) {
        outcome.result = RepairOutcome::Result::NotWritten;
        outcome.message = mpeg::notWrittenText(commit, mpeg::Language::English);
        return;
    }
    outcome.result = RepairOutcome::Result::Written;
    outcome.written = commit.target;
    outcome.backup = commit.backup;
    outcome.verified = true;
    outcome.copyCheck = commit.proof.check;
    verdict = commit.proof.check.verdict;
}

bool FileAnalyzer::scan(mpeg::InputFile& file, const std::optional<std::int64_t>& size,
                        const mpeg::HeaderBytes& header, const std::string& fileName,
                        const std::string& progressLabel) {
    // The scan reads on from the end of the header, where the walk, when there was one, left the
    // file at its end. When the walk comes after the scan, a pipe, which it cannot walk, fails
    // here already.
    if (options_.details || options_.check || options_.map || options_.frames)
        file.seek(static_cast<std::int64_t>(header.size()));
    mpeg::BufferedReader reader(file, header);

    mpeg::ScanCallbacks callbacks;
    callbacks.reportScale = [this](std::int64_t blocksPerColumn) {
        report_.scale(blocksPerColumn);
    };
    callbacks.reportColumn = [this](std::int64_t column, int value) {
        report_.column(column, value);
    };
    ScanProgress* const progress = options_.progress;
    // No event loop to serve: without progress the scan runs at full speed.
    callbacks.yieldToEvents = [] {
    };
    if (progress != nullptr) {
        progress->start(progressLabel, size.value_or(0));
        callbacks.yieldToEvents = [progress] {
            progress->block();
        };
    }

    mpeg::ScanOutcome outcome;
    try {
        outcome = mpeg::ScanBlocks(reader, blocksPerColumn(size), size.value_or(0), callbacks, options_.stop);
    } catch (...) {
        if (progress != nullptr)
            progress->finish();
        throw;
    }
    if (progress != nullptr)
        progress->finish();
    if (options_.stop.stop_requested())
        return false;
    if (outcome.endedEarly)
        console_.error(mpeg::printableName(fileName) + ": the file became shorter during the scan");
    return true;
}

std::int64_t FileAnalyzer::blocksPerColumn(const std::optional<std::int64_t>& fileSize) {
    if (options_.blocksPerColumn)
        return *options_.blocksPerColumn;
    if (!fileSize && !toldSizeUnknown_) {
        toldSizeUnknown_ = true;
        console_.error("mpegheader-cli: size unknown: one block per column; see --blocks-per-column");
    }
    return mpeg::blocksPerColumnFor(fileSize.value_or(0), options_.scanColumns.value_or(1));
}

void FileAnalyzer::reportFailure(const std::string& name, const mpeg::IoError& error) {
    report_.failure(error);
    // A line break or an escape sequence in the name must not reach the terminal.
    console_.error(mpeg::printableName(name) + ": " + mpeg::failureText(error));
}

} // namespace cli
