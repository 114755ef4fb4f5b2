/*
 * Puts a repair's outcome into words for people and into fixed codes for scripts. The text is
 * assembled from the outcome's optional parts, the code is looked up by the enumerator's value.
 */
#include "cli/Report.h"

#include "analysis/report/PrintableName.h"
#include "analysis/report/ReportText.h"

#include <array>

namespace cli {

std::string repairResultText(const RepairOutcome& outcome) {
    switch (outcome.result) {
    case RepairOutcome::Result::NothingToRepair:
        return "nothing to repair";
    case RepairOutcome::Result::DryRun:
        return "dry run: nothing written";
    case RepairOutcome::Result::Written: {
        // A kept backup or a missing copy name both mean the file was replaced in place.
        std::string text = outcome.backup || !outcome.written
                               ? "repaired in place"
                               : "written to " + mpeg::printableName(*outcome.written);
        text += " and verified: ";
        if (outcome.copyCheck) {
            text += mpeg::verdictText(outcome.copyCheck->verdict);
            // The first finding follows a colon, later ones a comma: "verdict: first, second".
            if (outcome.copyCheck->verdict != mpeg::Verdict::Ok)
                for (std::size_t i = 0; i < outcome.copyCheck->findings.size(); ++i)
                    text += (i == 0 ? ": " : ", ") + mpeg::findingSummary(outcome.copyCheck->findings[i]);
        }
        if (outcome.backup)
            text += "; the original kept as " + mpeg::printableName(*outcome.backup);
        return text;
    }
    case RepairOutcome::Result::NotWritten:
        break;
    }
    return "not written: " + outcome.message;
}

std::string_view repairResultCode(RepairOutcome::Result result) {
    // The order must match the enumerators of Result: NotWritten has value 3 and picks the fourth
    // entry.
    constexpr std::array<std::string_view, 4> Codes{"nothing-to-repair", "dry-run", "written", "not-written"};
    return Codes[static_cast<std::size_t>(result)];
}

} // namespace cli
