#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <ostream>

namespace cli {

namespace {

constexpr const char* ProgramName = "mpegheader-cli";

constexpr const char* Description =
    "Shows the MPEG audio frame header at the start of each FILE, with --details what a walk over\n"
    "its frames finds, and with --scan the runs of filler bytes at the ends of its 417-byte blocks.";

constexpr const char* Footer = R"(Output:
  For every FILE, in the order given: the four bytes at offset 0 decoded as an MPEG audio
  frame header, whatever they hold (no frame is searched for), labelled as in the window,
  and the bitrate index.

  --details adds the stream details, after an empty line and the line "Stream": the first
  frame that the frames after it confirm (its offset, and the bytes skipped before it when
  they are neither tag nor frame), MPEG version, layer, sampling rate and mode, the number of
  frames, the duration, the bitrate mode (CBR, VBR, free format) with the average, smallest
  and largest bitrate, where the chain of frames broke ("Sync Losses"), whether the last frame
  is cut short, the tags (ID3v2, ID3v1, APE, Lyrics3) with offset and size, the Xing/Info or
  VBRI frame, the LAME encoder tag and the CRCs checked. The file is read once for them.

  --frames adds one line per frame of the walk, the Xing/Info/VBRI frame included, after
  everything else and an empty line: first the column names, then per frame, tab-separated,
  its number (0 for the first frame), offset, length, bitrate (kbit/s), mode, padding (yes,
  no), CRC (-, ok, failed), whether it is the info frame (yes, no), and for Layer III
  main_data_begin, the main data bytes its granules use, the bit reservoir before it and its
  unused bytes (ancillary data and stuffing); "-" in the other layers. Frames skipped by a sync
  loss have no line. The file is walked as for --details (a pipe fails the same way), and,
  as text, a second time when --details is given too: the details come first.

  --scan adds the block fill scan. The file is cut into blocks of 417 bytes from offset 0;
  for every block the run of filler bytes (0x00 or 0xFF) before its end is measured, and
  the largest run of each group of blocks is printed as a line "COLUMN<TAB>VALUE" after
  the scale line "Ein Teilstrich = N MPEG Blöcke" (N blocks per group, as many groups as
  fit N columns; 0 means one block per group). The scan runs whether or not the header has
  the sync word. While a scan runs longer than half a second and standard error is a
  terminal, its progress is shown there (never with JSON).

  --blocks-per-column N sets the size of the groups directly, for any input, instead of
  fitting the file into columns. Input whose size cannot be known (a pipe, /dev/stdin, a
  character device) cannot be fitted: without this option every block is a column of its
  own, and standard error says so once per run. A block device's size is its capacity.

  Each FILE is opened once: the header, the stream walk and the scan read the same open file,
  so a pipe (/dev/stdin) gives the same header and columns as the file it carries. The walk
  needs a file it can read at any offset: for a pipe --details fails with "E/A-Fehler 29".
  A file that becomes shorter while it is scanned keeps the columns read until then, and
  standard error says that it shrank.

  --json prints one JSON array with an object per file:
    {"file": ..., "header": {"sync": ..., "version": ..., "layer": ..., "protection": ...,
     "bitrate": ..., "samplingRate": ..., "padding": ..., "private": ..., "mode": ...,
     "jointBands": ..., "copyright": ..., "original": ..., "emphasis": ...},
     "bitrateIndex": 9, "syncOk": true, "stream": {...},
     "scan": {"blocksPerColumn": 2, "columns": [...]}}
  "stream" holds, in this order: firstFrameOffset, version, layer, samplingRate, mode,
  frames, durationSeconds, bitrateMode, averageBitrate, minBitrate, maxBitrate (kbit/s),
  syncLosses [{offset, skipped}], truncatedLastFrame, tags [{type, offset, size}],
  info {type, frames, bytes, toc, quality}, encoder {name, vbrMethod, lowpassHz,
  encoderDelay, encoderPadding, tagCrcOk} and crc {checked, failed}; a value the stream
  does not have is null. A file that fails carries "error": {"code": ..., "message": ...}.
  The output is always valid UTF-8: in a file name that is not, every invalid byte becomes
  U+FFFD. share/mpegheader/mpegheader-cli.schema.json is its JSON Schema.

  With --frames the object has "frameList" after "syncOk": one object per frame,
    {"frame": 0, "offset": 216, "length": 417, "bitrate": 128, "mode": "Joint-Stereo",
     "padding": false, "crc": "none", "info": true, "mainDataBegin": 0, "mainDataBytes": 0,
     "reservoir": 0, "unusedBytes": 381}
  crc is "none", "ok" or "failed"; the last four are null outside Layer III.

  --json-lines prints the same objects without the array around them, one per line, each
  as soon as its file is done: for long runs and for programs that read as they go. With
  --frames each frame is a line of its own instead, {"file": ..., "frame": 0, ...}, written
  as the walk goes, before the line of its file.

Files:
  -r walks a FILE that is a folder: the files in it and in its subfolders, depth first,
  each folder's entries in byte order of their names. Symbolic links to files are taken,
  links to folders are not followed. Without -r a folder is an error like an unreadable file.

  --files-from LIST reads further names from the file LIST ("-" for standard input), one
  per line, after the FILE arguments; with --null the names end in a NUL byte instead, as
  "find -print0" writes them. Names are taken byte for byte; empty names are skipped.

  File names in the text output and in messages show control characters and bytes that are
  not UTF-8 escaped, as \n, \t, \x1b or \xff, and a backslash as \\; the JSON output has
  them as they are (see above).

Errors:
  A file that cannot be read is reported on standard error as "FILE: message." and the
  other files are still processed; so is a folder that cannot be listed and a LIST that
  cannot be read. A file whose header cannot be read (missing, unreadable, shorter than four
  bytes) is neither walked nor scanned, so every file has at most one error. A scan that
  fails part way keeps the columns printed before the failure. Output that cannot be
  written (a full disk, a reader that has gone) ends the run at once with status 1.

  SIGINT (Ctrl+C) and SIGTERM end a run at the next block: the progress line is erased, the
  output collected so far is written (JSON then ends where the run was cut off) and the
  status is 130 or 143. A second signal ends the run at once.

Exit status:
  0 when every file was read, 1 when any file failed or the output could not be written, 2
  for a mistake on the command line, 130 after SIGINT and 143 after SIGTERM.
)";

// Whole decimal numbers from 1 up; no sign, no octal or hexadecimal forms, no blanks.
std::optional<std::int64_t> positiveCount(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '-' || error != std::errc{} || stop != end || value < 1)
        return std::nullopt;
    return value;
}

} // namespace

std::string CommandLine::usage() {
    return std::string("Usage: ") + ProgramName +
           " [--details] [--frames] [--scan] [--columns N] [--blocks-per-column N]\n"
           "                      [--json | --json-lines] [-r] [--files-from LIST [--null]] [--] FILE...\n"
           "Try '" +
           ProgramName + " --help' for more information.\n";
}

std::optional<int> CommandLine::parse(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
    CLI::App app(Description, ProgramName);
    app.footer(Footer);
    app.set_version_flag("--version", std::string(ProgramName) + " " + MPEGHEADER_VERSION);

    app.add_flag("--details", details_, "Also walk the frames and show the stream details")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--frames", frames_, "Also list every frame of the walk, one line or object per frame")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--scan", scan_, "Also run the block fill scan")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    const CLI::Validator atLeastOne(
        [](const std::string& text) {
            return positiveCount(text) ? std::string() : "'" + text + "' is not a whole number of at least 1";
        },
        "");
    std::string columnsText = std::to_string(DefaultColumns);
    app.add_option("--columns", columnsText, "Number of columns the scan fits the file into (N >= 1)")
        ->type_name("N")
        ->default_str(columnsText)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(atLeastOne);
    std::string blocksText;
    CLI::Option* blocksOption = app.add_option("--blocks-per-column", blocksText,
                                               "Blocks per column of the scan (N >= 1); overrides --columns")
                                    ->type_name("N")
                                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                    ->check(atLeastOne);
    CLI::Option* jsonOption = app.add_flag("--json", json_, "Print the results as one JSON array")
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--json-lines", jsonLines_, "Print one JSON object per file and line, each when it is done")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->excludes(jsonOption);
    app.add_flag("-r,--recursive", recursive_, "Walk the folders among the FILEs")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string listName;
    CLI::Option* filesFromOption =
        app.add_option("--files-from", listName,
                       "Read more names from LIST, one per line; - is standard input")
            ->type_name("LIST");
    app.add_flag("--null", nullSeparated_, "The names in LIST end in NUL bytes, not line breaks")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->needs(filesFromOption);
    app.add_option("FILE", files_, "The files to look into; put -- before names that begin with -")
        ->type_name("");

    try {
        app.parse(argc, argv);
        if (files_.empty() && filesFromOption->count() == 0)
            throw CLI::RequiredError("FILE");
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
    columns_ = *positiveCount(columnsText);
    if (blocksOption->count() != 0)
        blocksPerColumn_ = positiveCount(blocksText);
    if (filesFromOption->count() != 0)
        filesFrom_ = listName;
    return std::nullopt;
}

} // namespace cli
