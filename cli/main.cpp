#include "CommandLine.h"
#include "Console.h"
#include "FileAnalyzer.h"
#include "JsonReport.h"
#include "ScanProgress.h"
#include "Terminal.h"
#include "TextReport.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>

int main(int argc, char* argv[]) {
    // Output goes through the Console in large pieces; C stdio is not used next to it.
    std::ios::sync_with_stdio(false);

    cli::CommandLine commandLine;
    if (const auto status = commandLine.parse(argc, argv, std::cout, std::cerr))
        return *status;

    try {
        cli::Console console(std::cout, std::cerr);
        std::unique_ptr<cli::Report> report;
        if (commandLine.json())
            report = std::make_unique<cli::JsonReport>(console);
        else
            report = std::make_unique<cli::TextReport>(console);

        std::optional<cli::ScanProgress> progress;
        if (commandLine.scan() && !commandLine.json() && cli::standardErrorIsTerminal())
            progress.emplace(console);

        const std::optional<std::int64_t> scanColumns =
            commandLine.scan() ? std::optional(commandLine.columns()) : std::nullopt;
        cli::FileAnalyzer analyzer(*report, console, scanColumns, progress ? &*progress : nullptr);
        const bool allRead = analyzer.analyze(commandLine.files());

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
