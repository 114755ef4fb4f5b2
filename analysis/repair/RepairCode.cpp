#include "analysis/repair/RepairCode.h"

#include <array>

namespace mpeg {

namespace {

constexpr std::array<RepairCodeRow, 7> Codes{{
    {RepairCode::DropLeadingJunk, "drop-leading-junk", "junk between the leading tags and the first frame"},
    {RepairCode::DropJunk, "drop-junk", "junk between frames, where the chain of frames broke"},
    {RepairCode::DropTruncatedFrame, "drop-truncated-frame", "the last frame, cut short"},
    {RepairCode::DropTrailingJunk, "drop-trailing-junk", "junk between the last frame and the trailing tags"},
    {RepairCode::RewriteInfoFrame, "rewrite-info-frame",
     "the info frame's counts, seek table and music length, where they disagree with the repaired stream"},
    {RepairCode::AddInfoFrame, "add-info-frame", "a Xing frame before a VBR Layer III stream without one"},
    {RepairCode::UnwrapRiff, "unwrap-riff", "MPEG audio in a RIFF/WAVE file becomes a bare stream"},
}};

// Row i is code i, so that a code finds its row by its number; each has a name and a description.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < Codes.size(); ++i)
        if (static_cast<std::size_t>(Codes[i].code) != i || Codes[i].name.empty() ||
            Codes[i].description.empty())
            return false;
    return true;
}
static_assert(inOrder());
static_assert(Codes.back().code == RepairCode::UnwrapRiff);

} // namespace

std::span<const RepairCodeRow> repairCodeTable() {
    return Codes;
}

const RepairCodeRow& repairCodeRow(RepairCode code) {
    return Codes.at(static_cast<std::size_t>(code));
}

std::string_view repairCodeName(RepairCode code) {
    return repairCodeRow(code).name;
}

} // namespace mpeg
