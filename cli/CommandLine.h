#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The command line of mpegheader-cli, as Manual describes it: options, then the files; the
// files may be left out when --files-from gives the names.
class CommandLine {
public:
    // The width of the window's bar graph at its smallest size.
    static constexpr std::int64_t DefaultColumns = 460;
    // The spectrogram's plot: 1024 columns of time by default, 512 rows of frequency.
    static constexpr int DefaultSpectrogramWidth = 1024;
    static constexpr int SpectrogramRows = 512;
    static constexpr int MaxSpectrogramWidth = 16384;

    static constexpr int Success = 0;
    static constexpr int UsageError = 2;
    // With --check: every file was read, and the verdict of at least one is "errors".
    static constexpr int CheckFoundErrors = 3;

    // Reads the arguments; argv[0] is the program. Returns an exit status when the program is
    // done already: Success after --help or --version, printed to `out`, and UsageError after
    // a mistake, reported with a short usage text to `err`. Returns nothing when the files are
    // to be analysed.
    std::optional<int> parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

    // --deep, --spectrogram and --repair imply --check; --spectrogram implies --deep.
    bool check() const { return check_ || deep() || repairMode_ != RepairMode::None; }
    bool deep() const { return deep_ || !spectrogramDir_.empty(); }
    // --spectrogram: the folder the pictures go into, empty without; their plots' width.
    const std::string& spectrogramDir() const { return spectrogramDir_; }
    int spectrogramWidth() const { return spectrogramWidth_; }
    // Only the files whose verdict is not ok are reported (with --check).
    bool problemsOnly() const { return problemsOnly_; }
    bool details() const { return details_ || digest_; }
    // --digest implies --details.
    bool digest() const { return digest_; }
    // --repair, with one of --dry-run, --output-dir, --in-place; it implies --check.
    enum class RepairMode { None, DryRun, OutputDir, InPlace };
    RepairMode repair() const { return repairMode_; }
    const std::string& outputDir() const { return outputDir_; }
    bool keepBackup() const { return !noBackup_; }
    // With --in-place: the copy takes the original's access and modification times.
    bool keepTimes() const { return keepTimes_; }
    bool map() const { return map_; }
    bool frames() const { return frames_; }
    bool scan() const { return scan_; }
    std::int64_t columns() const { return columns_; }
    // The blocks per column of the scan when given; they override the columns.
    const std::optional<std::int64_t>& blocksPerColumn() const { return blocksPerColumn_; }
    bool json() const { return json_; }
    bool jsonLines() const { return jsonLines_; }
    bool recursive() const { return recursive_; }
    // With -r, every file of a folder, not only those named as MPEG audio.
    bool allFiles() const { return allFiles_; }
    // How many files are analysed side by side: --jobs, else one per processor the program may use.
    std::size_t jobs() const { return jobs_; }
    const std::vector<std::string>& files() const { return files_; }
    // The file that lists further names, "-" for standard input.
    const std::optional<std::string>& filesFrom() const { return filesFrom_; }
    // The byte that ends each name in that list: a line break, or NUL with --null.
    char listSeparator() const { return nullSeparated_ ? '\0' : '\n'; }

private:
    bool check_ = false;
    bool deep_ = false;
    bool problemsOnly_ = false;
    bool details_ = false;
    bool digest_ = false;
    bool repair_ = false;
    bool dryRun_ = false;
    bool inPlace_ = false;
    bool noBackup_ = false;
    bool keepTimes_ = false;
    std::string outputDir_;
    RepairMode repairMode_ = RepairMode::None;
    std::string spectrogramDir_;
    int spectrogramWidth_ = DefaultSpectrogramWidth;
    bool map_ = false;
    bool frames_ = false;
    bool scan_ = false;
    bool json_ = false;
    bool jsonLines_ = false;
    bool recursive_ = false;
    bool allFiles_ = false;
    std::size_t jobs_ = 1;
    bool nullSeparated_ = false;
    std::int64_t columns_ = DefaultColumns;
    std::optional<std::int64_t> blocksPerColumn_;
    std::vector<std::string> files_;
    std::optional<std::string> filesFrom_;
};

} // namespace cli
