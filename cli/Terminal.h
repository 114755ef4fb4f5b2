#pragma once

namespace cli {

// Whether standard error goes to a terminal, where a progress line makes sense. The one place
// that asks the operating system about it.
bool standardErrorIsTerminal();

} // namespace cli
