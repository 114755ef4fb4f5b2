#pragma once

#include <string_view>

namespace cli {

// The help texts that come from the manual (cli/Manual.cpp), filled to the help's width. Their
// source, HelpText.cpp in the build folder, is written at build time by
// `mpegheader-cli-manual --help-source`, so that mpegheader-cli carries the texts and not the
// code that renders them.
class HelpText {
public:
    // What --help prints after CLI11's option list: every option in detail, the topics and the
    // exit statuses; it ends in a line break.
    static std::string_view footer();

    // The usage that follows a mistake on the command line, ending in a line break:
    //   Usage: mpegheader-cli [--check [--problems-only]] ... FILE...
    //   Try 'mpegheader-cli --help' for more information.
    static std::string_view usage();
};

} // namespace cli
