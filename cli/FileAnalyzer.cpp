#include "FileAnalyzer.h"

#include "BlockScan.h"
#include "Console.h"
#include "FileNames.h"
#include "FrameHeader.h"
#include "IoError.h"
#include "Report.h"
#include "ScanProgress.h"
#include "StreamProbe.h"

#include <filesystem>
#include <system_error>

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

} // namespace

FileAnalyzer::FileAnalyzer(Report& report, Console& console, Options options)
    : report_(report)
    , console_(console)
    , options_(options) {}

bool FileAnalyzer::analyze(FileNames& files) {
    bool allRead = true;
    const std::optional<std::size_t> count = files.count();
    std::size_t number = 0;
    while (std::optional<NextFile> file = files.next()) {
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
    report_.finish();
    return allRead;
}

bool FileAnalyzer::analyzeFile(const std::string& fileName, const std::string& progressLabel) {
    report_.beginFile(fileName);
    bool read = true;
    try {
        report_.header(mpeg::decodeFrameHeader(mpeg::readHeaderFile(fileName)));
        if (options_.details)
            report_.details(mpeg::probeStream(fileName));
        if (options_.scanColumns)
            scan(fileName, progressLabel);
    } catch (const mpeg::IoError& error) {
        reportFailure(fileName, error);
        read = false;
    }
    report_.endFile();
    return read;
}

void FileAnalyzer::reportFailure(const std::string& name, const mpeg::IoError& error) {
    report_.failure(error);
    console_.error(name + ": " + mpeg::asSentence(error.what()));
}

void FileAnalyzer::scan(const std::string& fileName, const std::string& progressLabel) {
    mpeg::ScanCallbacks callbacks;
    callbacks.reportScale = [this](std::int64_t blocksPerColumn) {
        report_.scale(blocksPerColumn);
    };
    callbacks.reportColumn = [this](std::int64_t column, int value) {
        report_.column(column, value);
    };
    ScanProgress* const progress = options_.progress;
    if (progress == nullptr) {
        // No event loop to serve: the scan runs at full speed.
        callbacks.yieldToEvents = [] {
        };
        mpeg::ScanBlocks(fileName, *options_.scanColumns, callbacks);
        return;
    }

    // Only for the percentage; the scan takes the size itself. Without one, nothing is shown.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(fileName, sizeError);
    progress->start(progressLabel, sizeError ? 0 : static_cast<std::int64_t>(size));
    callbacks.yieldToEvents = [progress] {
        progress->block();
    };
    try {
        mpeg::ScanBlocks(fileName, *options_.scanColumns, callbacks);
    } catch (...) {
        progress->finish();
        throw;
    }
    progress->finish();
}

} // namespace cli
