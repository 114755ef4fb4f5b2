#pragma once

#include "analysis/walk/StreamInfo.h"
#include "analysis/wording/Sentence.h"
#include "analysis/wording/Wording.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mpeg {

enum class Severity : std::uint8_t { Info, Warning, Error };
enum class Verdict : std::uint8_t { Ok, Warnings, Errors };

// "info", "warning", "error"; "ok", "warnings", "errors".
std::string_view severityText(Severity severity);
std::string_view verdictText(Verdict verdict);
// The same in both languages: "warning", "Warnung"; "errors", "Fehler".
const Wording& severityWording(Severity severity);
const Wording& verdictWording(Verdict verdict);
// "1 byte", "2 bytes": a count of bytes as the findings and the reports word it.
std::string bytesText(std::int64_t bytes);

// One thing the check found wrong or worth knowing in a file, under a code that scripts may rely
// on: codes are never renamed or reused.
struct Finding {
    std::string_view code; // "sync-loss", ... (see the table in StreamCheck.cpp)
    Severity severity = Severity::Info;
    std::optional<std::int64_t> offset; // of the first occurrence, where one fits
    std::int64_t count = 1;             // occurrences, 1 or more
    Sentence sentence;                  // the code's wording with the figures

    // What was found, with the figures: English for the command line, German for the window.
    std::string message(Language language = Language::English) const { return sentence.in(language); }

    friend bool operator==(const Finding&, const Finding&) = default;
};

// The judgement of one walked file: its findings, one per code, in the order of the code table
// (errors first), and the verdict they give.
struct StreamCheck {
    Verdict verdict = Verdict::Ok;
    std::vector<Finding> findings;

    // The finding of `code`, when there is one.
    const Finding* find(std::string_view code) const;
};

// Judges what a walk found. The verdict is "errors" when any finding is an error, else
// "warnings" when any is a warning, else "ok".
StreamCheck checkStream(const StreamInfo& info);

// The severity a code always has; Info for a code that is not one.
Severity severityOf(std::string_view code);

// A code the check can give: its severity, which never changes, what it means in a few English
// words ("the last frame is cut short"), and its finding's message in both languages.
struct FindingCode {
    std::string_view code;
    Severity severity = Severity::Info;
    std::string_view description;
    Wording message;
};

// Every code the check can give, in the order of its findings: errors, warnings, then info.
std::span<const FindingCode> findingCodeTable();

// The codes of that table alone.
std::vector<std::string_view> findingCodes();

// Every wording of the check: the codes' messages, the phrases they are made of, the severities
// and the verdicts.
std::vector<const Wording*> checkWordings();

} // namespace mpeg
