/*
 * Each file's outcome is sorted into one of the counters or left out, and the summary line and the
 * test for errors are both computed from those counters when asked, so nothing has to be finished
 * first.
 */
#include "cli/CheckSummary.h"

namespace cli {

void CheckSummary::add(const FileOutcome& outcome) {
    switch (outcome.result) {
    case FileResult::Judged:
        // The verdict's numeric value is the index, so the enumerators must stay within 0 to 2.
        ++verdicts_[static_cast<std::size_t>(outcome.verdict)];
        break;
    case FileResult::Unreadable:
        ++unreadable_;
        break;
    case FileResult::NotWritten:
        ++unwritten_;
        break;
    case FileResult::Stopped:
        break;
    }
}

bool CheckSummary::anyErrors() const {
    return verdicts_[static_cast<std::size_t>(mpeg::Verdict::Errors)] > 0;
}

std::string CheckSummary::text() const {
    const auto count = [this](mpeg::Verdict verdict) {
        return std::to_string(verdicts_[static_cast<std::size_t>(verdict)]);
    };
    // Stopped files are missing from this sum: counts 2, 1, 1, 1 and 0 give 5.
    const std::int64_t files = verdicts_[0] + verdicts_[1] + verdicts_[2] + unreadable_ + unwritten_;
    return std::to_string(files) + (files == 1 ? " file" : " files") +
           " checked: " + count(mpeg::Verdict::Ok) + " ok, " + count(mpeg::Verdict::Warnings) +
           " with warnings, " + count(mpeg::Verdict::Errors) + " with errors, " +
           std::to_string(unreadable_) + " unreadable" +
           (unwritten_ > 0 ? ", " + std::to_string(unwritten_) + " not written" : std::string());
}

} // namespace cli
