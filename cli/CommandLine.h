#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The command line of mpegheader-cli:
//
//   mpegheader-cli [--scan] [--columns N] [--json] [--] FILE...
class CommandLine {
public:
    // The width of the window's bar graph at its smallest size.
    static constexpr std::int64_t DefaultColumns = 460;

    static constexpr int Success = 0;
    static constexpr int UsageError = 2;

    // Reads the arguments; argv[0] is the program. Returns an exit status when the program is
    // done already: Success after --help or --version, printed to `out`, and UsageError after
    // a mistake, reported with a short usage text to `err`. Returns nothing when the files are
    // to be analysed.
    std::optional<int> parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

    bool scan() const { return scan_; }
    std::int64_t columns() const { return columns_; }
    bool json() const { return json_; }
    const std::vector<std::string>& files() const { return files_; }

    static std::string usage();

private:
    bool scan_ = false;
    bool json_ = false;
    std::int64_t columns_ = DefaultColumns;
    std::vector<std::string> files_;
};

} // namespace cli
