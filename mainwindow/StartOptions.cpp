/*
 * Decides from the command line whether to print help, print the version or open the window, and
 * supplies the two texts. It prints nothing and ends nothing itself; that is left to the caller.
 */
#include "mainwindow/StartOptions.h"

#include <algorithm>

StartRequest startRequest(const std::vector<std::string_view>& beforeDashes) {
    // Compares whole arguments, so "--help=all" does not count as "--help".
    const auto asked = [&beforeDashes](std::string_view option) {
        return std::find(beforeDashes.begin(), beforeDashes.end(), option) != beforeDashes.end();
    };
    // Tested first, so help wins when both options are given, in whatever order.
    if (asked("--help"))
        return StartRequest::Help;
    if (asked("--version"))
        return StartRequest::Version;
    return StartRequest::Window;
}

std::string helpText(std::string_view program) {
    return "Usage: " + std::string(program) +
           " [QT-OPTION...] [--] [FILE]\n"
           "Shows the MPEG audio frame header at the start of a file in a window and scans the file for\n"
           "runs of filler bytes; its stream details inspect the whole stream.\n"
           "\n"
           "  FILE        shown once the window is up, as if it had been chosen in the file dialog\n"
           "  --          every argument after it is a file name, whatever it looks like\n"
           "  --help      prints this help and exits\n"
           "  --version   prints the version and exits\n"
           "\n"
           "Qt takes its own options (-platform, -reverse, ...) from the arguments before --.\n"
           "The command line tool is mpegheader-cli; see man mpegheader and man mpegheader-cli.\n";
}

std::string versionText() {
    // The macro must expand to a string literal, since adjacent literals are joined at compile
    // time.
    return "mpegheader " MPEGHEADER_VERSION "\n";
}
