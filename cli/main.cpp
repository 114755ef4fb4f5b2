#include "CommandLine.h"
#include "Console.h"
#include "FileAnalyzer.h"
#include "FileNames.h"
#include "JsonReport.h"
#include "ScanProgress.h"
#include "Terminal.h"
#include "TextReport.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<cli::Report> reportFor(const cli::CommandLine& commandLine, cli::Console& console) {
    if (commandLine.json())
        return std::make_unique<cli::JsonReport>(console, cli::JsonReport::Layout::Array);
    if (commandLine.jsonLines())
        return std::make_unique<cli::JsonReport>(console, cli::JsonReport::Layout::Lines);
    return std::make_unique<cli::TextReport>(console);
}

} // namespace

int main(int argc, char* argv[]) {
    // Output goes through the Console in large pieces; C stdio is not used next to it.
    std::ios::sync_with_stdio(false);

    cli::CommandLine commandLine;
    if (const auto status = commandLine.parse(argc, argv, std::cout, std::cerr))
        return *status;

    try {
        cli::Console console(std::cout, std::cerr);
        const std::unique_ptr<cli::Report> report = reportFor(commandLine, console);

        const bool json = commandLine.json() || commandLine.jsonLines();
        std::optional<cli::ScanProgress> progress;
        if (commandLine.scan() && !json && cli::standardErrorIsTerminal())
            progress.emplace(console);

        cli::FileAnalyzer::Options options;
        options.details = commandLine.details();
        if (commandLine.scan())
            options.scanColumns = commandLine.columns();
        options.progress = progress ? &*progress : nullptr;
        cli::FileAnalyzer analyzer(*report, console, options);

        cli::FileNames files({commandLine.files(), commandLine.filesFrom(), commandLine.listSeparator(),
                              commandLine.recursive()},
                             std::cin);
        const bool allRead = analyzer.analyze(files);

        if (!console.good()) {
            std::cerr << "mpegheader-cli: the output could not be written\n";
            return 1;
        }
        return allRead ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "mpegheader-cli: " << error.what() << '\n';
        return 1;
    }
}
