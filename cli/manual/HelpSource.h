#pragma once

#include <string>
#include <string_view>

namespace cli {

// The C++ source that defines HelpText (cli/HelpText.h) with the texts ManualText renders for
// the help, as `mpegheader-cli-manual --help-source` writes it into the build folder.
class HelpSource {
public:
    static std::string text();

    // `text` as a C++ string literal, one literal per line of it so that the source reads like
    // the help: "  --check walks ...\n" on a line of its own. Quotes, backslashes and control
    // characters are escaped, and every byte beyond ASCII as three octal digits, so that the
    // source holds ASCII alone whatever the compiler takes its encoding to be.
    static std::string literal(std::string_view text, std::string_view indent);
};

} // namespace cli
