#pragma once

#include "analysis/wording/Wording.h"

#include <vector>

namespace mpeg {

// Every wording of the core's tables that a front end shows: the check's (its codes' messages,
// their phrases, severities and verdicts), the faults the look inside the frames names, the
// stream's rows, the map's notes, the repair's (its codes' reasons and its other sentences). A
// new table of sentences joins this list, so that the test of both languages reads it too.
std::vector<const Wording*> everyWording();

} // namespace mpeg
