#include "cli/FileAnalyzer.h"

#include "analysis/check/EncoderLowpass.h"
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
#include "analysis/view/Spectrogram.h"
#include "analysis/walk/WalkListener.h"
#include "cli/CommandLine.h"
#include "cli/FileNames.h"
#include "cli/FileOutput.h"
#include "cli/Interruption.h"
#include "cli/Report.h"
#include "cli/ScanProgress.h"
#include "cli/SpectrogramPicture.h"

#include <string_view>
#include <utility>

namespace cli {

namespace {

// A folder opens, but is no file to read: said as such rather than "access denied", with the
// option that walks it.
mpeg::IoError folderNamed() {
    return {mpeg::IoError::AccessDenied, "is a folder, not a file: -r walks the files in it"};
}

// Where a file's own output goes in an output folder (its repaired copy; its picture, with the
// picture's suffix after the name): a file found in a folder keeps its place below the folder
// that was named, so that two albums' track01.mp3 stay apart; a file named itself goes straight
// into it.
class OutputPlace {
public:
    OutputPlace(const std::string& folder, const NextFile& named)
        : folder_(folder)
        , place_(named.place.empty() ? mpeg::lastPartOf(named.name) : named.place) {}

    std::string name() const { return (folder_.ends_with('/') ? folder_ : folder_ + "/") + place_; }

    // Makes the folders between the output folder and the output that are missing; throws IoError.
    void makeFolders() const {
        const std::string below = mpeg::folderOf(place_);
        mpeg::makeFolders(folder_, below == "." ? std::string() : below);
    }

private:
    const std::string& folder_;
    std::string place_;
};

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

FileAnalyzer::FileAnalyzer(Options options)
    : options_(std::move(options)) {}

FileOutcome FileAnalyzer::analyze(const NextFile& file, const std::string& progressLabel,
                                  FileOutput& out) const {
    if (!file.error)
        return analyzeFile(file, progressLabel, out);
    Report& report = out.report();
    report.beginFile(file.name);
    reportFailure(file.name, *file.error, out);
    report.endFile();
    return {FileResult::Unreadable};
}

FileOutcome FileAnalyzer::analyzeFile(const NextFile& named, const std::string& progressLabel,
                                      FileOutput& out) const {
    const std::string& fileName = named.name;
    Report& report = out.report();
    report.beginFile(fileName);
    mpeg::Verdict verdict = mpeg::Verdict::Ok;
    bool pictureFailed = false;
    try {
        mpeg::InputFile file(fileName);
        mpeg::HeaderBytes header{};
        report.header(mpeg::readFileHeader(file, header));
        const bool walking = options_.details || options_.check || options_.map;
        const bool scanning = options_.scanColumns || options_.blocksPerColumn;
        const bool framesLast = options_.frames && options_.framesLast;
        const bool framesInWalk = options_.frames && !framesLast;
        // The size the walk and the scan go by, taken once before either reads on.
        const std::optional<std::int64_t> size =
            walking || options_.frames || scanning ? file.knownSize() : std::nullopt;
        if (options_.repair != Options::Repair::None) {
            const FileResult repaired = repair(file, named, verdict, out);
            if (repaired == FileResult::Stopped)
                return {FileResult::Stopped};
            // A copy named after the stop came: its file is whole, and the run ends with it.
            if (repaired == FileResult::NotWritten || options_.stop.stop_requested()) {
                report.endFile();
                return {repaired, verdict};
            }
        } else if ((walking || framesInWalk) &&
                   !walk(file, named, framesInWalk, walking ? &verdict : nullptr, out, &pictureFailed)) {
            return {FileResult::Stopped};
        }
        if (scanning && !scan(file, size, header, fileName, progressLabel, out))
            return {FileResult::Stopped};
        if (framesLast && !walk(file, named, true, nullptr, out))
            return {FileResult::Stopped};
        file.close();
    } catch (const mpeg::IoError& error) {
        reportFailure(fileName,
                      error.is(mpeg::IoError::AccessDenied) && isFolder(fileName) ? folderNamed() : error,
                      out);
        report.endFile();
        return {FileResult::Unreadable};
    }
    report.endFile();
    return {pictureFailed ? FileResult::NotWritten : FileResult::Judged, verdict};
}

bool FileAnalyzer::walk(mpeg::InputFile& file, const NextFile& named, bool frames, mpeg::Verdict* verdict,
                        FileOutput& out, bool* pictureFailed) const {
    Report& report = out.report();
    // A pipe fails here, before the report hears of any frame.
    file.seek(0);
    FramesToReport toReport(report);
    if (frames)
        report.beginFrames();
    const bool judged = verdict != nullptr;
    std::optional<mpeg::Spectrogram> spectrogram;
    if (judged && !options_.spectrogramDir.empty())
        spectrogram.emplace(options_.spectrogramWidth, CommandLine::SpectrogramRows);
    const mpeg::FileWalk walk = mpeg::walkFile(
        file, {.stop = options_.stop,
               .listeners = {frames ? &toReport : nullptr, spectrogram ? &*spectrogram : nullptr},
               .records = frames,
               .check = judged && options_.check,
               // Also a walk for the frames alone: their
               // lines say which are damaged.
               .deep = options_.deep,
               .spectra = spectrogram.has_value(),
               .digest = judged && options_.digest,
               .map = judged && options_.map});
    // A walk cut short has counted part of the stream only.
    if (options_.stop.stop_requested())
        return false;
    if (walk.check) {
        *verdict = walk.check->verdict;
        report.check(*walk.check);
    }
    if (judged && options_.details)
        report.details(walk.stream);
    if (walk.map)
        report.map(*walk.map);
    if (spectrogram && !writeSpectrogram(named, *spectrogram, walk.stream, out) && pictureFailed != nullptr)
        *pictureFailed = true;
    return true;
}

bool FileAnalyzer::writeSpectrogram(const NextFile& named, const mpeg::Spectrogram& spectrogram,
                                    const mpeg::StreamInfo& stream, FileOutput& out) const {
    const std::string name = mpeg::printableName(named.name);
    if (!stream.firstFrameOffset || stream.firstFrame.layer != 3 || spectrogram.granules() == 0) {
        // Layer I and II are not drawn (Spectrogram.h), nor a file without frames.
        out.error(name + ": no spectrogram: " +
                  (stream.firstFrameOffset ? "only Layer III is drawn" : "no MPEG audio frames"));
        return true;
    }
    SpectrogramPicture::Lines lines;
    if (const std::optional<mpeg::EncoderLowpass> lowpass = mpeg::encoderLowpass(stream))
        lines.lowpassHz = lowpass->hz;
    if (stream.bandwidth)
        lines.audioHz = stream.bandwidth->audioHz;
    const OutputPlace place(options_.spectrogramDir, named);
    const std::string target = place.name() + ".png";
    try {
        place.makeFolders();
        const std::vector<std::uint8_t> png = pngOf(SpectrogramPicture(spectrogram, lines));
        mpeg::TemporaryFile picture = mpeg::TemporaryFile::toBecome(target);
        picture.write(png);
        picture.finish(0644);
        // Named in the order of the files, as repaired copies are: of two files that would give one
        // picture's name, the first has it, whichever is done first. Never over an existing file.
        if (!out.awaitTurn())
            return true;
        picture.commit(target, false);
    } catch (const mpeg::IoError& error) {
        out.error(name + ": spectrogram not written: " + mpeg::printableName(target) + ": " +
                  mpeg::asSentence(error.what()));
        return false;
    }
    return true;
}

FileResult FileAnalyzer::repair(mpeg::InputFile& file, const NextFile& named, mpeg::Verdict& verdict,
                                FileOutput& out) const {
    const std::string& fileName = named.name;
    Report& report = out.report();
    const std::optional<mpeg::RepairStart> start =
        mpeg::planFileRepair(file, options_.deep, options_.stop, options_.digest);
    if (!start)
        return FileResult::Stopped;
    verdict = start->check.verdict;
    report.check(start->check);
    if (options_.details)
        report.details(start->stream);
    if (options_.map)
        report.map(start->map);
    RepairOutcome outcome;
    outcome.plan = &start->plan;
    if (start->plan.empty())
        outcome.result = RepairOutcome::Result::NothingToRepair;
    else if (options_.repair == Options::Repair::DryRun)
        outcome.result = RepairOutcome::Result::DryRun;
    else
        writeCopy(file, named, *start, outcome, verdict, out);
    if (options_.stop.stop_requested()) {
        if (outcome.result != RepairOutcome::Result::Written) {
            out.error(mpeg::printableName(fileName) + ": not written: stopped; nothing was left behind");
            return FileResult::Stopped;
        }
        report.repair(outcome);
        out.error(mpeg::printableName(fileName) +
                  ": the stop came as its repaired copy took its name, which it has; "
                  "the run ends here");
        return FileResult::Judged;
    }
    report.repair(outcome);
    if (outcome.result == RepairOutcome::Result::NotWritten) {
        out.error(mpeg::printableName(fileName) + ": not written: " + outcome.message);
        return FileResult::NotWritten;
    }
    return FileResult::Judged;
}

void FileAnalyzer::writeCopy(mpeg::InputFile& file, const NextFile& named, const mpeg::RepairStart& start,
                             RepairOutcome& outcome, mpeg::Verdict& verdict, FileOutput& out) const {
    const std::string& fileName = named.name;
    mpeg::RepairTarget target;
    if (options_.repair == Options::Repair::InPlace) {
        target = {mpeg::RepairTarget::Place::InPlace, fileName,
                  options_.keepBackup ? std::optional<std::string>(fileName + ".orig") : std::nullopt,
                  options_.keepTimes};
    } else {
        const OutputPlace place(options_.outputDir, named);
        target.name = place.name();
        try {
            place.makeFolders();
        } catch (const mpeg::IoError& error) {
            // In the words of a copy that cannot be written into its folder.
            outcome.result = RepairOutcome::Result::NotWritten;
            outcome.message = mpeg::writeFailureText(error, mpeg::folderOf(target.name), target.name,
                                                     mpeg::Language::English);
            return;
        }
    }
    // From its turn on, a second signal waits until the copy has its name or has not.
    std::optional<Interruption::Hold> naming;
    const mpeg::RepairCommit commit =
        mpeg::commitRepair(file, fileName, start, target, options_.deep, options_.stop, {}, [&] {
            if (!out.awaitTurn())
                return false;
            if (options_.interruption != nullptr)
                naming.emplace(*options_.interruption);
            return !options_.stop.stop_requested();
        });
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
                        const std::string& progressLabel, FileOutput& out) const {
    Report& report = out.report();
    // The scan reads on from the end of the header, where the walk, when there was one, left the
    // file at its end. When the walk comes after the scan, a pipe, which it cannot walk, fails
    // here already.
    if (options_.details || options_.check || options_.map || options_.frames)
        file.seek(static_cast<std::int64_t>(header.size()));
    mpeg::BufferedReader reader(file, header);

    mpeg::ScanCallbacks callbacks;
    callbacks.reportScale = [&report](std::int64_t blocksPerColumn) {
        report.scale(blocksPerColumn);
    };
    callbacks.reportColumn = [&report](std::int64_t column, int value) {
        report.column(column, value);
    };
    std::optional<ScanProgress> shown;
    if (options_.progress)
        shown.emplace(out.progressLine());
    ScanProgress* const progress = shown ? &*shown : nullptr;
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
        outcome =
            mpeg::ScanBlocks(reader, blocksPerColumn(size, out), size.value_or(0), callbacks, options_.stop);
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
        out.error(mpeg::printableName(fileName) + ": the file became shorter during the scan");
    return true;
}

std::int64_t FileAnalyzer::blocksPerColumn(const std::optional<std::int64_t>& fileSize,
                                           FileOutput& out) const {
    if (options_.blocksPerColumn)
        return *options_.blocksPerColumn;
    if (!fileSize)
        out.notice("mpegheader-cli: size unknown: one block per column; see --blocks-per-column");
    return mpeg::blocksPerColumnFor(fileSize.value_or(0), options_.scanColumns.value_or(1));
}

void FileAnalyzer::reportFailure(const std::string& name, const mpeg::IoError& error, FileOutput& out) {
    out.report().failure(error);
    // A line break or an escape sequence in the name must not reach the terminal.
    out.error(mpeg::printableName(name) + ": " + mpeg::failureText(error));
}

} // namespace cli
