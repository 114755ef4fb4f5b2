#pragma once

#include <span>
#include <string_view>

namespace cli {

// What mpegheader-cli's help, its manual page (data/mpegheader-cli.1) and the README's
// "Command line" section say about its options, its behaviour and its exit statuses, written
// once; the check topic lists the finding codes from the check's own table (StreamCheck).
// mpegheader-cli-manual renders it for each of them (cli/manual/ManualText): the help into a
// source of mpegheader-cli at build time, the manual page and the README with `--update`, whose
// `--check` is a test. mpegheader-cli itself takes only the options' summaries from here.
//
// The texts use a small markup that reads well as it stands:
// - paragraphs are separated by an empty line; a paragraph's line breaks are blanks;
// - `...` is typed or printed literally: an option, a command, a file, a key (bold in the
//   manual page, code in the README);
// - _WORD_ is a placeholder such as _N_, _LIST_, _FILE_ (italic);
// - a paragraph whose lines all begin with four blanks is an example and stays as it stands.
// Outside `...`, a text has no other underscore, backslash, asterisk or angle bracket.
class Manual {
public:
    struct Option {
        // As CLI11 takes them and the help's option list shows them: "-r,--recursive".
        std::string_view names{};
        // The value's placeholder ("N", "LIST"); empty for a flag.
        std::string_view argument{};
        // The option's part of the usage line, in the markup; empty when another option's part
        // names it too ("[`--json` | `--json-lines`]").
        std::string_view synopsis{};
        // One line for the help's option list; empty for what CLI11 does not list ("--").
        std::string_view summary{};
        // What the option does, beginning with a verb in the third person ("walks the whole
        // file"): the help and the README put the option's names before it.
        std::string_view description{};
    };

    // A subject that is no option's own: the output, errors, signals.
    struct Topic {
        // The name of its part in the manual page and the README ("errors").
        std::string_view id{};
        // Its heading in the help ("Errors:") and its lead in the README.
        std::string_view title{};
        std::string_view text{};
    };

    struct ExitStatus {
        int status = 0;
        // Follows the number: "130 after SIGINT".
        std::string_view meaning{};
    };

    // In the order of the usage line, then --help, --version and --.
    static std::span<const Option> options();
    static std::span<const Topic> topics();
    static std::span<const ExitStatus> exitStatuses();

    // The option one of whose names is `name` ("-r" or "--recursive"); throws std::logic_error
    // for a name that has none, so that an option the manual does not describe cannot be added.
    static const Option& option(std::string_view name);
};

} // namespace cli
