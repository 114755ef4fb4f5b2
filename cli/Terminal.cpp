/*
 * Asks isatty() about the standard error descriptor anew at every call.
 */
#include "cli/Terminal.h"

#include <unistd.h>

namespace cli {

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace cli
