#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/wording/Sentence.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mpeg {

// Why a finding stays that a part of the plan decides on, where that part leaves it: nothing
// where it mends it.
struct RepairDecisions {
    std::optional<Sentence> leadingJunk;
    std::optional<Sentence> syncLoss;
    std::optional<Sentence> trailingJunk;
    std::optional<Sentence> truncatedFrame;
    std::optional<Sentence> musicCrc;
    std::optional<Sentence> vbrWithoutInfoFrame;
    std::optional<Sentence> riff;
    std::optional<Sentence> lameTagCrc;
    std::optional<Sentence> infoFrameCountsItself;
    std::optional<Sentence> infoFrameCountMismatch;
    std::optional<Sentence> infoBytesMismatch;
};

// How a repair answers a finding of the check, by its code: left for the reason one of the plan's
// decisions gave (`decided`), left always for a fixed reason (`always`), or, with neither, mended.
struct FindingAnswer {
    std::string_view code;
    std::optional<Sentence> RepairDecisions::*decided = nullptr;
    const Wording* always = nullptr;
};

// A row for every code a repair mends or may leave; a warning or error of any other code stays,
// as nothing a repair may do mends it, and an info finding of another code is not listed.
std::span<const FindingAnswer> findingAnswers();

// Why `finding` stays after a repair that decided as `decisions` says; nothing when it is mended
// (or is info that the repair does not list).
std::optional<Sentence> reasonLeft(const Finding& finding, const RepairDecisions& decisions);

} // namespace mpeg
