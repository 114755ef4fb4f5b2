#include "cli/FileAnalyzer.h"

#include "analysis/check/FileAnalysis.h"
#include "analysis/form/BlockScan.h"
#include "analysis/io/BufferedReader.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/TemporaryFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/report/PrintableName.h"
#include "analysis/report/ReportText.h"
#include "analysis/walk/WalkListener.h"
#include "cli/Console.h"
#include "cli/FileNames.h"
#include "cli/Report.h"
#include "cli/ScanProgress.h"

#include <cerrno>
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

// Hands the walk's frame records on to the report as they come, in file order.
class FramesToReport final : public mpeg::WalkListener {
public:
    explicit FramesToReport(Report& report)
        : report_(report) {}

    void record(const mpeg::FrameRecord& record) override { report_.frame(record); }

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
    const mpeg::FileWalk walk = mpeg::walkFile(file, {.stop = options_.stop,
                                                      .listeners = {frames ? &toReport : nullptr},
                                                      .records = frames,
                                                      .check = judged && options_.check,
                                                      // Also a walk for the frames alone: their
                                                      // lines say which are damaged.
                                                      .deep = options_.deep,
                                                      .digest = judged && options_.digest,
                                                      .map = judged && options_.map});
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

namespace {

std::string writeFailureText(const mpeg::IoError& error, const std::string& folder,
                             const std::string& target) {
    if (error.is(mpeg::IoError::AccessDenied))
        return "no permission to write into " + mpeg::printableName(folder) + ": " + mpeg::failureText(error);
    if (error.is(mpeg::IoError::FileNotFound) || error.is(mpeg::IoError::PathNotFound))
        return "there is no folder " + mpeg::printableName(folder) + ": " + mpeg::failureText(error);
    std::string why;
    switch (error.code()) {
    case EEXIST:
        why = mpeg::printableName(target) + " exists already, and is never replaced";
        break;
    case ENOSPC:
    case EDQUOT:
        why = "the disk is full";
        break;
    case EFBIG:
        why = "the copy would pass the largest file the process may write";
        break;
    case EROFS:
        why = "the file system is read-only";
        break;
    default:
        why = "writing into " + mpeg::printableName(folder) + " failed";
        break;
    }
    return why + ": " + mpeg::failureText(error);
}

} // namespace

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
    const bool inPlace = options_.repair == Options::Repair::InPlace;
    const std::string folder = inPlace ? mpeg::folderOf(fileName) : options_.outputDir;
    const std::string target =
        inPlace ? fileName : (folder.ends_with('/') ? folder : folder + "/") + mpeg::lastPartOf(fileName);
    outcome.result = RepairOutcome::Result::NotWritten;
    try {
        if (inPlace && !mpeg::isRegularFile(fileName)) {
            outcome.message = "only a regular file, not a link or anything else, is replaced";
            return;
        }
        // A name that is taken fails now, not after the work; the commit checks again.
        if (!inPlace && mpeg::nameExists(target))
            throw mpeg::IoError::fromErrno(EEXIST);
        mpeg::TemporaryFile copy = mpeg::TemporaryFile::toBecome(target);
        const mpeg::RepairProof proof =
            mpeg::writeAndProveCopy(file, start, copy, file.mode(), options_.deep, options_.stop);
        if (options_.stop.stop_requested())
            return;
        if (!proof.holds) {
            outcome.message = "the copy did not come out as planned: " + proof.failure;
            return;
        }
        std::optional<std::string> backup;
        if (inPlace && options_.keepBackup) {
            backup = fileName + ".orig";
            try {
                mpeg::addName(fileName, *backup);
            } catch (const mpeg::IoError& error) {
                outcome.message = (error.code() == EEXIST ? "the backup " + mpeg::printableName(*backup) +
                                                                " exists already, and is never replaced"
                                                          : "the backup " + mpeg::printableName(*backup) +
                                                                " could not be made") +
                                  ": " + mpeg::failureText(error);
                return;
            }
        }
        try {
            copy.commit(target, inPlace);
        } catch (...) {
            if (backup)
                mpeg::removeName(*backup);
            throw;
        }
        outcome.result = RepairOutcome::Result::Written;
        outcome.written = target;
        outcome.backup = backup;
        outcome.verified = true;
        outcome.copyCheck = proof.check;
        verdict = proof.check.verdict;
    } catch (const mpeg::IoError& error) {
        outcome.message = writeFailureText(error, folder, target);
    }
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
