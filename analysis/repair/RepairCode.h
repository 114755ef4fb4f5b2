#pragma once

#include "analysis/wording/Wording.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace mpeg {

// What a repair does to a file, one code per kind of action. The codes' names are what scripts
// rely on: added, never renamed or reused.
enum class RepairCode {
    DropLeadingJunk,
    DropJunk,
    DropTruncatedFrame,
    DropTrailingJunk,
    RewriteInfoFrame,
    AddInfoFrame,
    UnwrapRiff,
};

// A code, its name, what it does in a few English words that follow the name in the manual, and
// the reason its action gives, in both languages, with places for the plan's figures.
struct RepairCodeRow {
    RepairCode code;
    std::string_view name;
    std::string_view description;
    Wording reason;
};

// Every code, in the order of the enumeration.
std::span<const RepairCodeRow> repairCodeTable();

// The code's row, and its name ("drop-leading-junk").
const RepairCodeRow& repairCodeRow(RepairCode code);
std::string_view repairCodeName(RepairCode code);

} // namespace mpeg
