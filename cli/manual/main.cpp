// mpegheader-cli-manual --update FILE...   writes the parts of the manual page and the README
//                                          that come from cli/Manual.cpp
// mpegheader-cli-manual --check FILE...    fails when one of them is not up to date
// mpegheader-cli-manual --help-source FILE  writes the C++ source of mpegheader-cli's help texts
//                                          (the build does, into the build folder)
//
// A FILE ending in .md is Markdown, one ending in .1 a manual page.
#include "cli/manual/GeneratedParts.h"
#include "cli/manual/HelpSource.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int UsageError = 2;

cli::ManualText::Format formatOf(std::string_view file) {
    if (file.ends_with(".md"))
        return cli::ManualText::Format::Markdown;
    if (file.ends_with(".1"))
        return cli::ManualText::Format::ManPage;
    throw std::runtime_error("neither Markdown (.md) nor a manual page (.1)");
}

std::string contentsOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush())
        throw std::runtime_error("cannot be written");
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

int writeHelpSource(const std::string& file) {
    try {
        write(file, cli::HelpSource::text());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << file << ": " << error.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--help-source" && argc == 3)
        return writeHelpSource(argv[2]);
    if (argc < 3 || (mode != "--update" && mode != "--check")) {
        std::cerr << "Usage: mpegheader-cli-manual --update|--check FILE... | --help-source FILE\n";
        return UsageError;
    }
    bool upToDate = true;
    for (int i = 2; i < argc; ++i) {
        const std::string file = argv[i];
        try {
            const std::string document = contentsOf(file);
            const cli::GeneratedParts::Result result = cli::GeneratedParts::update(document, formatOf(file));
            if (result.changed.empty())
                continue;
            if (mode == "--update") {
                write(file, result.document);
                std::cout << file << ": wrote " << listed(result.changed) << '\n';
            } else {
                std::cerr << file << ": not what cli/Manual.cpp says: " << listed(result.changed)
                          << "\n  update with: cmake --build BUILD_FOLDER --target update-manual\n";
                upToDate = false;
            }
        } catch (const std::exception& error) {
            std::cerr << file << ": " << error.what() << '\n';
            upToDate = false;
        }
    }
    return upToDate ? 0 : 1;
}
