#include "cli/FileAnalyzer.h"

#include "analysis/BlockScan.h"
#include "analysis/BufferedReader.h"
#include "analysis/InputFile.h"
#include "analysis/IoError.h"
#include "analysis/StreamObserver.h"
#include "analysis/StreamProbe.h"
#include "cli/Console.h"
#include "cli/FileNames.h"
#include "cli/PrintableName.h"
#include "cli/Report.h"
#include "cli/ScanProgress.h"

#include <cerrno>

namespace cli {

namespace {

// "Scan" for the only file, "Scan 2/5" when the number of files is known, else "Scan 2".
std::string progressLabel(std::size_t number, std::optional<std::size_t> count) {
    if (count == 1)
        return "Scan";
    std::string label = "Scan " + std::to_string(number);
    if (count)
        label += "/" + std::to_string(*count);
    return label;
}

// Hands the walk's frames on to the report as they come. They come in file order, so their
// number is their place in it: 0 for the first, the info frame when there is one, then 1, 2, ...
// whatever the record itself counts.
class FramesToReport final : public mpeg::StreamObserver {
public:
    explicit FramesToReport(Report& report)
        : report_(report) {}

    void frame(const mpeg::FrameRecord& record) override {
        mpeg::FrameRecord numbered = record;
        numbered.number = next_++;
        report_.frame(numbered);
    }

private:
    Report& report_;
    std::int64_t next_ = 0;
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
            report_.finish();
            break;
        }
        ++number;
        if (file->error) {
            report_.beginFile(file->name);
            reportFailure(file->name, *file->error);
            report_.endFile();
            allRead = false;
            continue;
        }
        allRead = analyzeFile(file->name, progressLabel(number, count)) && allRead;
    }
    return allRead;
}

bool FileAnalyzer::analyzeFile(const std::string& fileName, const std::string& progressLabel) {
    report_.beginFile(fileName);
    bool read = true;
    try {
        mpeg::InputFile file(fileName);
        mpeg::HeaderBytes header{};
        file.readExact(header.data(), header.size());
        report_.header(mpeg::decodeFrameHeader(header));
        const bool scanning = options_.scanColumns || options_.blocksPerColumn;
        const bool framesLast = options_.frames && options_.framesLast;
        const bool framesWithDetails = options_.frames && !framesLast;
        // The size the walk and the scan go by, taken once before either reads on.
        const std::optional<std::int64_t> size =
            options_.details || options_.frames || scanning ? file.knownSize() : std::nullopt;
        if ((options_.details || framesWithDetails) && !walk(file, size, options_.details, framesWithDetails))
            return read;
        if (scanning && !scan(file, size, header, fileName, progressLabel))
            return read;
        if (framesLast && !walk(file, size, false, true))
            return read;
        file.close();
    } catch (const mpeg::IoError& error) {
        reportFailure(fileName, error);
        read = false;
    }
    report_.endFile();
    return read;
}

bool FileAnalyzer::walk(mpeg::InputFile& file, const std::optional<std::int64_t>& size, bool details,
                        bool frames) {
    // A pipe fails here, before the report hears of any frame.
    file.seek(0);
    FramesToReport toReport(report_);
    if (frames)
        report_.beginFrames();
    const mpeg::StreamInfo info =
        mpeg::probeStream(file, size.value_or(0), options_.stop, frames ? &toReport : nullptr);
    // A walk cut short has counted part of the stream only.
    if (options_.stop.stop_requested())
        return false;
    if (details)
        report_.details(info);
    return true;
}

bool FileAnalyzer::scan(mpeg::InputFile& file, const std::optional<std::int64_t>& size,
                        const mpeg::HeaderBytes& header, const std::string& fileName,
                        const std::string& progressLabel) {
    // The scan reads on from the end of the header, where the walk, when there was one, left the
    // file at its end. When the walk comes after the scan, a pipe, which it cannot walk, fails
    // here already.
    if (options_.details || options_.frames)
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
        console_.error(printableName(fileName) + ": the file became shorter during the scan");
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
    std::string line = printableName(name) + ": " + mpeg::asSentence(error.what());
    // Only the walk positions the file; the system's number alone would not tell why.
    if (error.code() == ESPIPE)
        line += " Stream details need a seekable file, not a pipe.";
    console_.error(line);
}

} // namespace cli
