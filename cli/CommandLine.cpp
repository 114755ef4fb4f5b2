#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <ostream>

namespace cli {

namespace {

constexpr const char* ProgramName = "mpegheader-cli";

constexpr const char* Description =
    "Shows the MPEG audio frame header at the start of each FILE and, with --scan, the runs of\n"
    "filler bytes at the ends of its 417-byte blocks.";

constexpr const char* Footer = R"(Output:
  For every FILE, in the order given: the four bytes at offset 0 decoded as an MPEG audio
  frame header, whatever they hold (no frame is searched for), labelled as in the window,
  and the bitrate index.

  --scan adds the block fill scan. The file is cut into blocks of 417 bytes from offset 0;
  for every block the run of filler bytes (0x00 or 0xFF) before its end is measured, and
  the largest run of each group of blocks is printed as a line "COLUMN<TAB>VALUE" after
  the scale line "Ein Teilstrich = N MPEG Blöcke" (N blocks per group, as many groups as
  fit N columns; 0 means one block per group). The scan runs whether or not the header has
  the sync word. While a scan runs longer than half a second and standard error is a
  terminal, its progress is shown there (never with --json).

  --json prints one JSON array with an object per file:
    {"file": ..., "header": {"sync": ..., "version": ..., "layer": ..., "protection": ...,
     "bitrate": ..., "samplingRate": ..., "padding": ..., "private": ..., "mode": ...,
     "jointBands": ..., "copyright": ..., "original": ..., "emphasis": ...},
     "bitrateIndex": 9, "syncOk": true, "scan": {"blocksPerColumn": 2, "columns": [...]}}
  A file that fails carries "error": {"code": ..., "message": ...}. The output is always
  valid UTF-8: in a file name that is not, every invalid byte becomes U+FFFD.

Errors:
  A file that cannot be read is reported on standard error as "FILE: message." and the
  other files are still processed. A file whose header cannot be read (missing, unreadable,
  shorter than four bytes) is not scanned, so every file has at most one error. A scan
  that fails part way keeps the columns printed before the failure.

Exit status:
  0 when every file was read, 1 when any file failed, 2 for a mistake on the command line.
)";

// Whole decimal numbers from 1 up; no sign, no octal or hexadecimal forms, no blanks.
std::optional<std::int64_t> columnCount(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '-' || error != std::errc{} || stop != end || value < 1)
        return std::nullopt;
    return value;
}

} // namespace

std::string CommandLine::usage() {
    return std::string("Usage: ") + ProgramName + " [--scan] [--columns N] [--json] [--] FILE...\n" +
           "Try '" + ProgramName + " --help' for more information.\n";
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
    CLI::App app(Description, ProgramName);
    app.footer(Footer);
    app.set_version_flag("--version", std::string(ProgramName) + " " + MPEGHEADER_VERSION);

    app.add_flag("--scan", scan_, "Also run the block fill scan")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string columnsText = std::to_string(DefaultColumns);
    app.add_option("--columns", columnsText, "Number of columns the scan fits the file into (N >= 1)")
        ->type_name("N")
        ->default_str(columnsText)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator(
            [](const std::string& text) {
                return columnCount(text) ? std::string()
                                         : "'" + text + "' is not a whole number of at least 1";
            },
            ""));
    app.add_flag("--json", json_, "Print the results as JSON")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("FILE", files_, "The files to look into; put -- before names that begin with -")
        ->type_name("")
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return Success;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return Success;
    } catch (const CLI::ParseError& error) {
        err << ProgramName << ": " << error.what() << '\n' << usage();
        return UsageError;
    }
    columns_ = *columnCount(columnsText);
    return std::nullopt;
}

} // namespace cli
