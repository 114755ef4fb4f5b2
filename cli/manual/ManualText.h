#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The texts of Manual as each place shows them: plain text for --help, roff for the manual page,
// Markdown for the README. The help's paragraphs are filled to 92 columns; roff and Markdown get
// one line per paragraph and fill it themselves. Nothing the markup holds can turn into a control
// line of roff or a list, heading or end of a code block of Markdown.
//
// Only mpegheader-cli-manual renders: it writes the help into a source of mpegheader-cli at build
// time (HelpSource), and the manual page's and the README's parts on request (GeneratedParts).
class ManualText {
public:
    enum class Format { Help, ManPage, Markdown };

    // The usage that follows a mistake on the command line:
    //   Usage: mpegheader-cli [--details] ... FILE...
    //   Try 'mpegheader-cli --help' for more information.
    static std::string usage();

    // What --help prints after CLI11's option list: every option in detail, the topics and the
    // exit statuses.
    static std::string helpFooter();

    // The parts that the manual page and the README take from the manual, in this order:
    // "synopsis", "options", each topic's id, "exit-status".
    static std::vector<std::string> partNames();
    // One of them as its document holds it, without a trailing line break; throws
    // std::invalid_argument for a name that is not among them.
    static std::string part(std::string_view name, Format format);

    // A text in the manual's markup as paragraphs of `format`, as a topic is shown; throws
    // std::logic_error for a ` or _ that is not closed.
    static std::string paragraphs(std::string_view text, Format format);
};

} // namespace cli
