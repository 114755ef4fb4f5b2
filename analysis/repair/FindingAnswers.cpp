#include "analysis/repair/FindingAnswers.h"

#include "analysis/repair/RepairWords.h"

#include <algorithm>
#include <array>

namespace mpeg {

namespace {

using D = RepairDecisions;

constexpr std::array<FindingAnswer, 17> Answers{{
    // {code, the decision that may leave it, or the reason it always stays}
    {"leading-junk", &D::leadingJunk, {}},
    {"sync-loss", &D::syncLoss, {}},
    {"trailing-junk", &D::trailingJunk, {}},
    {"truncated-frame", &D::truncatedFrame, {}},
    {"music-crc-mismatch", &D::musicCrc, {}},
    {"vbr-without-info-frame", &D::vbrWithoutInfoFrame, {}},
    {"riff-wrapped", &D::riff, {}},
    {"lame-tag-crc-mismatch", &D::lameTagCrc, {}},
    // The info frame's counts are rewritten to fit the stream; what the check still finds in
    // them then (a VBRI frame counting itself, as its encoder writes it) stays.
    {"info-frame-counts-itself", &D::infoFrameCountsItself, {}},
    {"info-frame-count-mismatch", &D::infoFrameCountMismatch, {}},
    {"info-bytes-mismatch", &D::infoBytesMismatch, {}},
    {"crc-mismatch", nullptr, &repairwords::CrcKept},
    {"reservoir-underflow", nullptr, &repairwords::NothingBringsBack},
    {"damaged-frame", nullptr, &repairwords::DamagedKept},
    {"stream-changes", nullptr, &repairwords::OtherStreamKept},
    {"starts-mid-stream", nullptr, &repairwords::FirstFramesKept},
    {"id3v2-size-past-end", nullptr, &repairwords::TagKept},
}};

} // namespace

std::span<const FindingAnswer> findingAnswers() {
    return Answers;
}

std::optional<Sentence> reasonLeft(const Finding& finding, const RepairDecisions& decisions) {
    const auto answer = std::find_if(Answers.begin(), Answers.end(), [&finding](const FindingAnswer& row) {
        return row.code == finding.code;
    });
    if (answer == Answers.end())
        return finding.severity != Severity::Info
                   ? std::optional<Sentence>(Sentence(repairwords::NothingMendsIt))
                   : std::nullopt;
    if (answer->decided != nullptr)
        return decisions.*(answer->decided);
    if (answer->always != nullptr)
        return Sentence(*answer->always);
    return std::nullopt;
}

} // namespace mpeg
