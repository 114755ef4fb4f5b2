#pragma once

#include "analysis/repair/RepairCommit.h"
#include "analysis/wording/Wording.h"

#include <string>

namespace mpeg {

// Why a repaired copy was not written, in `language`: in English as the command line says it
// after "NAME: not written: ", in German as the sentences of the window's box. Names in the
// English text are printable (PrintableName.h).
std::string notWrittenText(const RepairCommit& outcome, Language language);

// What a failure to write, name or make room for a new file means, in words a user reads
// beside the system's message: "E/A-Fehler 28" alone does not tell that the disk is full.
// `folder` and `target` are the new file's folder and name.
std::string writeFailureText(const IoError& error, const std::string& folder, const std::string& target,
                             Language language);

} // namespace mpeg
