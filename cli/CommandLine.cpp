/*
 * Turns the arguments into the settings that the accessors return, with a CLI11 parser that lives
 * only as long as one call. Flags, folder names and file names are bound straight to members,
 * while numbers arrive as text in local strings and are converted by positiveCount. Rules between
 * two options are declared on the parser; those that involve several options or an empty value are
 * tested by hand once it has run. Both kinds of mistake are thrown as parse errors and end in the
 * same message and exit status. The derived settings (repair mode, columns, jobs, list name) are
 * set last, when everything has been accepted.
 */
#include "cli/CommandLine.h"

#include "cli/HelpText.h"
#include "cli/Manual.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <ostream>
#include <sched.h>
#include <string_view>
#include <thread>

namespace cli {

namespace {

constexpr const char* ProgramName = "mpegheader-cli";

constexpr const char* Description =
    "Shows the MPEG audio frame header at the start of each FILE, with --details what a walk over\n"
    "its frames finds, with --check a verdict on it, and with --scan the runs of filler bytes at\n"
    "the ends of its 417-byte blocks.";

// Whole decimal numbers from 1 up; no sign, no octal or hexadecimal forms, no blanks.
std::optional<std::int64_t> positiveCount(const std::string& text) {
    // from_chars skips no blanks and takes no plus sign, and it reports a value too large for 64
    // bits as an error instead of wrapping.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Comparing stop with end refuses trailing text: "12x" yields 12 but stops at the x. "0" is
    // read whole and fails on the last test.
    if (text.empty() || text.front() == '-' || error != std::errc{} || stop != end || value < 1)
        return std::nullopt;
    return value;
}

// The processors this program may run on (its affinity, which taskset and containers narrow).
std::size_t processors() {
#ifdef __linux__
    // The set has a fixed size, and the call fails when the kernel's own mask is larger; the count
    // below then serves instead.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    // hardware_concurrency() may return 0 when it cannot tell, and a run needs at least one
    // thread.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

// After a mistake some members may already hold values from the arguments, so the caller must go
// by the returned status before it reads any of them.
std::optional<int> CommandLine::parse(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
    CLI::App app(Description, ProgramName);
    app.footer(std::string(HelpText::footer()));
    // The option list shows each option's summary from the manual; an option the manual does
    // not describe cannot be added.
    const auto summary = [](std::string_view name) {
        return std::string(Manual::option(name).summary);
    };
    app.set_help_flag("-h,--help", summary("--help"));
    app.set_version_flag("--version", std::string(ProgramName) + " " + MPEGHEADER_VERSION,
                         summary("--version"));

    // With TakeLast a repeated option is no mistake and its last value counts: --columns 100
    // --columns 200 gives 200.
    app.add_flag("--check", check_, summary("--check"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--deep", deep_, summary("--deep"))->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // It needs the check, which --deep and --repair imply as well as --check: asked after parsing.
    CLI::Option* problemsOption = app.add_flag("--problems-only", problemsOnly_, summary("--problems-only"))
                                      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--details", details_, summary("--details"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--digest", digest_, summary("--digest"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--map", map_, summary("--map"))->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // A file's frames come while it is walked, before its verdict is known: which files to leave
    // out would be known only once millions of frames had been held back.
    app.add_flag("--frames", frames_, summary("--frames"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->excludes(problemsOption);
    app.add_flag("--scan", scan_, summary("--scan"))->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* repairOption = app.add_flag("--repair", repair_, summary("--repair"))
                                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // A repair walks each file its own way: the frames of a walk come before its verdict.
    repairOption->excludes(app.get_option("--frames"));
    CLI::Option* dryRunOption = app.add_flag("--dry-run", dryRun_, summary("--dry-run"))
                                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                    ->needs(repairOption);
    CLI::Option* outputDirOption = app.add_option("--output-dir", outputDir_, summary("--output-dir"))
                                       ->type_name("DIR")
                                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                       ->needs(repairOption);
    CLI::Option* inPlaceOption = app.add_flag("--in-place", inPlace_, summary("--in-place"))
                                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                     ->needs(repairOption);
    // The needs form a chain: --no-backup asks for --in-place, which itself asks for --repair.
    app.add_flag("--no-backup", noBackup_, summary("--no-backup"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->needs(inPlaceOption);
    app.add_flag("--keep-times", keepTimes_, summary("--keep-times"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->needs(inPlaceOption);
    // With the next line this makes the three ways to repair exclude one another in pairs, so at
    // most one is given; the test after parsing sees to it that there is at least one.
    dryRunOption->excludes(outputDirOption)->excludes(inPlaceOption);
    outputDirOption->excludes(inPlaceOption);
    // A repair walks each file its own way.
    CLI::Option* spectrogramOption =
        app.add_option("--spectrogram", spectrogramDir_, summary("--spectrogram"))
            ->type_name("DIR")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->excludes(repairOption);
    // No validator is attached to the width: its upper and lower limits are tested together after
    // parsing, with a message that names both.
    std::string spectrogramWidthText;
    CLI::Option* spectrogramWidthOption =
        app.add_option("--spectrogram-width", spectrogramWidthText, summary("--spectrogram-width"))
            ->type_name("N")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->needs(spectrogramOption);
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // message.
    const CLI::Validator atLeastOne(
        [](const std::string& text) {
            return positiveCount(text) ? std::string() : "'" + text + "' is not a whole number of at least 1";
        },
        "");
    // Starting from the default's text, "460", lets the conversion after parsing run the same way
    // whether or not the option was given.
    std::string columnsText = std::to_string(DefaultColumns);
    app.add_option("--columns", columnsText, summary("--columns"))
        ->type_name("N")
        ->default_str(columnsText)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(atLeastOne);
    std::string blocksText;
    CLI::Option* blocksOption =
        app.add_option("--blocks-per-column", blocksText, summary("--blocks-per-column"))
            ->type_name("N")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->check(atLeastOne);
    CLI::Option* jsonOption = app.add_flag("--json", json_, summary("--json"))
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--json-lines", jsonLines_, summary("--json-lines"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->excludes(jsonOption);
    CLI::Option* recursiveOption = app.add_flag("-r,--recursive", recursive_, summary("--recursive"))
                                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_flag("--all-files", allFiles_, summary("--all-files"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->needs(recursiveOption);
    std::string jobsText;
    CLI::Option* jobsOption = app.add_option("--jobs", jobsText, summary("--jobs"))
                                  ->type_name("N")
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
                                  ->check(atLeastOne);
    std::string listName;
    // Without TakeLast, unlike its neighbours, a second list is refused and does not silently
    // replace the first.
    CLI::Option* filesFromOption =
        app.add_option("--files-from", listName, summary("--files-from"))->type_name("LIST");
    app.add_flag("--null", nullSeparated_, summary("--null"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->needs(filesFromOption);
    // Not marked as required, because the names may come from --files-from alone; the first test
    // after parsing covers the case of neither.
    app.add_option("FILE", files_, "The files to look into; put -- before names that begin with -")
        ->type_name("");

    try {
        app.parse(argc, argv);
        if (files_.empty() && filesFromOption->count() == 0)
            throw CLI::RequiredError("FILE");
        // The flags are tested here because repairMode_ is still None until parsing has succeeded.
        if (repair_ && !dryRun_ && !inPlace_ && outputDirOption->count() == 0)
            throw CLI::ValidationError("--repair", "needs one of --dry-run, --output-dir, --in-place");
        if (problemsOnly_ && !check_ && !deep_ && !repair_)
            throw CLI::ValidationError("--problems-only requires --check");
        if (outputDirOption->count() != 0 && outputDir_.empty())
            throw CLI::ValidationError("--output-dir", "needs a folder's name");
        // deep() and check() read an empty folder name as "no spectrogram", so an empty argument
        // would otherwise switch the option off without a word.
        if (spectrogramOption->count() != 0 && spectrogramDir_.empty())
            throw CLI::ValidationError("--spectrogram", "needs a folder's name");
        if (spectrogramWidthOption->count() != 0) {
            const std::optional<std::int64_t> width = positiveCount(spectrogramWidthText);
            // 64 and 16384 pass, 63 and 16385 do not. The test comes before the cast, so the
            // narrowing to int cannot change the value.
            if (!width || *width < 64 || *width > MaxSpectrogramWidth)
                throw CLI::ValidationError("--spectrogram-width", "'" + spectrogramWidthText +
                                                                      "' is not a whole number from 64 to " +
                                                                      std::to_string(MaxSpectrogramWidth));
            spectrogramWidth_ = static_cast<int>(*width);
        }
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports help and version as exceptions derived from ParseError, so their handlers
        // must stand before the general one, or a request for help would end as a usage error.
        out << app.help();
        return Success;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return Success;
    } catch (const CLI::ParseError& error) {
        err << ProgramName << ": " << error.what() << '\n' << HelpText::usage();
        return UsageError;
    }
    // Only reached when parsing succeeded, so the text is either the default or has passed
    // atLeastOne, and the optional holds a value.
    columns_ = *positiveCount(columnsText);
    // At most one of the three ways is given, and --repair without any was refused above, so what
    // is left over here is the output folder.
    if (repair_)
        repairMode_ = dryRun_ ? RepairMode::DryRun : inPlace_ ? RepairMode::InPlace : RepairMode::OutputDir;
    // Left empty when not given, which is how users of the value know to derive the scale from the
    // columns.
    if (blocksOption->count() != 0)
        blocksPerColumn_ = positiveCount(blocksText);
    // The processors are only asked for when --jobs is absent; either way the result is at least
    // 1.
    jobs_ = jobsOption->count() != 0 ? static_cast<std::size_t>(*positiveCount(jobsText)) : processors();
    if (filesFromOption->count() != 0)
        filesFrom_ = listName;
    return std::nullopt;
}

} // namespace cli
