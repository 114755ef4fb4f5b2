#include "FileAnalyzer.h"

#include "BlockScan.h"
#include "Console.h"
#include "FrameHeader.h"
#include "IoError.h"
#include "Report.h"
#include "ScanProgress.h"

#include <filesystem>
#include <system_error>

namespace cli {

FileAnalyzer::FileAnalyzer(Report& report, Console& console, std::optional<std::int64_t> scanColumns,
                           ScanProgress* progress)
    : report_(report)
    , console_(console)
    , scanColumns_(scanColumns)
    , progress_(progress) {}

bool FileAnalyzer::analyze(const std::vector<std::string>& fileNames) {
    bool allRead = true;
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        const std::string label =
            fileNames.size() == 1 ? "Scan"
                                  : "Scan " + std::to_string(i + 1) + "/" + std::to_string(fileNames.size());
        allRead = analyzeFile(fileNames[i], label) && allRead;
    }
    report_.finish();
    return allRead;
}

bool FileAnalyzer::analyzeFile(const std::string& fileName, const std::string& progressLabel) {
    report_.beginFile(fileName);
    bool read = true;
    try {
        report_.header(mpeg::decodeFrameHeader(mpeg::readHeaderFile(fileName)));
        if (scanColumns_)
            scan(fileName, progressLabel);
    } catch (const mpeg::IoError& error) {
        report_.failure(error);
        console_.error(fileName + ": " + mpeg::asSentence(error.what()));
        read = false;
    }
    report_.endFile();
    return read;
}

void FileAnalyzer::scan(const std::string& fileName, const std::string& progressLabel) {
    mpeg::ScanCallbacks callbacks;
    callbacks.reportScale = [this](std::int64_t blocksPerColumn) {
        report_.scale(blocksPerColumn);
    };
    callbacks.reportColumn = [this](std::int64_t column, int value) {
        report_.column(column, value);
    };
    if (progress_ == nullptr) {
        // No event loop to serve: the scan runs at full speed.
        callbacks.yieldToEvents = [] {
        };
        mpeg::ScanBlocks(fileName, *scanColumns_, callbacks);
        return;
    }

    // Only for the percentage; the scan takes the size itself. Without one, nothing is shown.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(fileName, sizeError);
    progress_->start(progressLabel, sizeError ? 0 : static_cast<std::int64_t>(size));
    callbacks.yieldToEvents = [progress = progress_] {
        progress->block();
    };
    try {
        mpeg::ScanBlocks(fileName, *scanColumns_, callbacks);
    } catch (...) {
        progress_->finish();
        throw;
    }
    progress_->finish();
}

} // namespace cli
