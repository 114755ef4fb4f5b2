#include "analysis/repair/FindingAnswers.h"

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
    // The info frame is dropped with what it counts, or its counts are rewritten.
    {"info-frame-counts-itself", nullptr, {}},
    {"info-frame-count-mismatch", nullptr, {}},
    {"info-bytes-mismatch", nullptr, {}},
    {"crc-mismatch", nullptr,
     "a frame whose CRC fails is kept as it is, its CRC too: it is the evidence of the damage"},
    {"reservoir-underflow", nullptr,
     "what the frames reach back into is not in the file: nothing can bring it back"},
    {"damaged-frame", nullptr, "a damaged frame is kept as it is: no byte of audio is changed"},
    {"stream-changes", nullptr,
     "the frames of another stream are kept: which stream belongs is for a person to decide"},
    {"starts-mid-stream", nullptr, "the first frames are kept: what they reach back into is not in the file"},
    {"id3v2-size-past-end", nullptr, "the ID3v2 tag is kept as it is: a tag is never changed"},
}};

constexpr std::string_view NothingMendsIt = "nothing a repair may do mends it";

} // namespace

std::span<const FindingAnswer> findingAnswers() {
    return Answers;
}

std::optional<std::string> reasonLeft(const Finding& finding, const RepairDecisions& decisions) {
    const auto answer = std::find_if(Answers.begin(), Answers.end(), [&finding](const FindingAnswer& row) {
        return row.code == finding.code;
    });
    if (answer == Answers.end())
        return finding.severity != Severity::Info ? std::optional<std::string>(NothingMendsIt) : std::nullopt;
    if (answer->decided != nullptr)
        return decisions.*(answer->decided);
    if (!answer->always.empty())
        return std::string(answer->always);
    return std::nullopt;
}

} // namespace mpeg
