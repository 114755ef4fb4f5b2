#include "analysis/repair/RepairPlan.h"

#include "analysis/checksum/Crc16Arc.h"
#include "analysis/repair/FindingAnswers.h"
#include "analysis/repair/InfoFrameRewrite.h"
#include "analysis/repair/RepairSurvey.h"
#include "analysis/repair/RepairWords.h"
#include "analysis/repair/RepairedStream.h"
#include "analysis/repair/RiffUnwrap.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/tags/InfoFrameWriter.h"
#include "analysis/tags/TagSearch.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

namespace mpeg {

namespace {

// The check's findings on the info frame's counts.
constexpr std::array<std::string_view, 3> InfoCountCodes{"info-frame-counts-itself",
                                                         "info-frame-count-mismatch", "info-bytes-mismatch"};

class Planner {
public:
    Planner(const StreamInfo& info, const StreamCheck& check, const FileMap& map, const RepairSurvey& survey,
            const ReadAt& readAt)
        : info_(info)
        , check_(check)
        , ranges_(map.ranges())
        , omitted_(map.omitted())
        , survey_(survey)
        , readAt_(readAt)
        , keep_(ranges_.size(), true) {}

    RepairPlan plan();

private:
    std::optional<Sentence> refusal() const;
    void decideRanges();
    void decideJunk(std::size_t index);
    void decideTruncatedFrame(std::size_t index);
    void decideRiff();
    bool layOut();
    std::optional<std::uint16_t> countedCrc() const;
    void decideInfoFrame();
    void decideAddedInfoFrame();
    void judgeFindings();
    std::vector<Finding> copyCountFindings() const;
    void buildPieces();
    // The action's reason is its code's, with `figures`.
    void act(RepairCode code, std::int64_t offset, std::int64_t length, Sentence figures);
    void leave(const Finding& finding, Sentence reason);

    const StreamInfo& info_;
    const StreamCheck& check_;
    const std::vector<MapRange>& ranges_;
    std::int64_t omitted_;
    const RepairSurvey& survey_;
    const ReadAt& readAt_;
    std::vector<bool> keep_;
    RepairPlan plan_;

    // Why the findings that the plan's parts decide on stay, where they do (FindingAnswers.h).
    RepairDecisions decisions_;
    bool truncatedDropped_ = false;
    // RIFF/WAVE: the ID3v2 tag of the "id3 " chunk that moves to the front.
    std::optional<MapRange> riffTag_;
    // The info frame: its new bytes when rewritten; whether the music CRC was taken anew.
    InfoFrameRewrite rewrite_;
    // The info frame made for a VBR stream without one, and where it goes (before range `addAt`).
    std::vector<std::uint8_t> addedInfo_;
    std::size_t addAt_ = 0;
    RepairedStream stream_;
};

void Planner::act(RepairCode code, std::int64_t offset, std::int64_t length, Sentence figures) {
    figures.setWording(repairCodeRow(code).reason);
    plan_.actions.push_back({code, offset, length, std::move(figures)});
}

void Planner::leave(const Finding& finding, Sentence reason) {
    plan_.notRepaired.push_back({finding.code, finding.offset, finding.count, std::move(reason)});
    if (finding.severity != Severity::Info)
        plan_.remaining.push_back(finding.code);
}

// Why nothing of the file can be mended, when nothing can.
std::optional<Sentence> Planner::refusal() const {
    if (info_.otherFormat)
        return Sentence(repairwords::NotMpegAudio).text("format", *info_.otherFormat);
    if (info_.frames == 0)
        return Sentence(repairwords::NoAudioFrame);
    if (omitted_ > 0)
        return Sentence(repairwords::TooManyRanges)
            .number("omitted", omitted_)
            .number("mapped", static_cast<std::int64_t>(ranges_.size()));
    if (survey_.audioFrames() != info_.frames)
        return Sentence(repairwords::WalkDisagrees);
    return std::nullopt;
}

void Planner::decideJunk(std::size_t index) {
    const MapRange& range = ranges_[index];
    const bool padding = range.kind == RangeKind::Padding;
    Sentence what;
    what.number("bytes", range.length);
    if (padding)
        what.text("zeros", {});
    if (const auto tag = findTagIn(readAt_, range.offset, range.length)) {
        keep_[index] = true;
        const Sentence kept =
            Sentence(repairwords::HoldsTag).number("at", range.offset).number("tag", tag->offset);
        (range.place == JunkPlace::BeforeFirstFrame ? decisions_.leadingJunk
         : range.place == JunkPlace::AfterLastFrame ? decisions_.trailingJunk
                                                    : decisions_.syncLoss) = kept;
        return;
    }
    // Junk beside another stream's frames stays with them: without it, the other stream would
    // follow the stream's frames directly, which a decoder takes for a change of stream, not for
    // junk it skips, and the bit reservoir with it.
    const auto otherStreamAt = [this](std::size_t i) {
        return i < ranges_.size() && ranges_[i].kind == RangeKind::OtherStream;
    };
    const JunkPlace place = range.place;
    if (place != JunkPlace::BeforeFirstFrame && (otherStreamAt(index - 1) || otherStreamAt(index + 1))) {
        (place == JunkPlace::AfterLastFrame ? decisions_.trailingJunk : decisions_.syncLoss) =
            Sentence(repairwords::BesideOtherStream).number("at", range.offset);
        return;
    }
    switch (place) {
    case JunkPlace::BeforeFirstFrame:
        if (padding)
            return; // zeros after a tag are its padding
        keep_[index] = false;
        act(RepairCode::DropLeadingJunk, range.offset, range.length, what);
        return;
    case JunkPlace::BetweenFrames: {
        const auto& cuts = survey_.cutLosses();
        if (std::binary_search(cuts.begin(), cuts.end(), range.offset)) {
            decisions_.syncLoss = Sentence(repairwords::CutBefore).number("at", range.offset);
            return;
        }
        keep_[index] = false;
        act(RepairCode::DropJunk, range.offset, range.length, what);
        return;
    }
    case JunkPlace::AfterLastFrame:
        // Zeros after the last frame: no finding.
        if (padding && info_.trailingPadding)
            return;
        keep_[index] = false;
        act(RepairCode::DropTrailingJunk, range.offset, range.length, what);
        return;
    case JunkPlace::NoFrame:
        return;
    }
}

// The frame cut short at the end goes, unless the frames before it would not stand without it:
// a chain of frames that the walk found after a sync loss is confirmed by the frames that follow
// its first, and a short one at the end of the audio by the cut frame too (StreamWalker). The
// chain is the one the copy holds: junk dropped before it joins it to the frames before, as a
// second walk of the copy finds it.
void Planner::decideTruncatedFrame(std::size_t index) {
    constexpr std::int64_t StandingAlone = 4;
    const MapRange& range = ranges_[index];
    std::int64_t chain = 0;
    bool first = true; // no frames of the stream before the chain
    std::size_t i = index;
    for (; i > 0; --i) {
        const MapRange& before = ranges_[i - 1];
        if (before.kind == RangeKind::Audio)
            chain += before.frames;
        else if (keep_[i - 1] || i == index)
            break;
    }
    for (; i > 0 && first; --i)
        first = ranges_[i - 1].kind != RangeKind::Audio;
    if (chain == 0 || (chain < StandingAlone && !first)) {
        decisions_.truncatedFrame = Sentence(repairwords::ConfirmedByCut).number("frames", chain);
        return;
    }
    keep_[index] = false;
    truncatedDropped_ = true;
    act(RepairCode::DropTruncatedFrame, range.offset, range.length, Sentence().number("bytes", range.length));
}

void Planner::decideRanges() {
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const MapRange& range = ranges_[i];
        if (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding) {
            decideJunk(i);
        } else if (range.kind == RangeKind::TruncatedFrame) {
            decideTruncatedFrame(i);
        }
    }
}

// The RIFF chunks go where the file holds nothing else a bare stream would lose (RiffUnwrap.h).
void Planner::decideRiff() {
    std::optional<RiffUnwrap> riff = decideRiffUnwrap(info_, ranges_, readAt_);
    if (!riff)
        return;
    if (!riff->unwrap) {
        decisions_.riff = riff->kept.value_or(Sentence(repairwords::RiffKept));
        return;
    }
    riffTag_ = riff->tag;
    for (std::size_t i = 0; i < ranges_.size(); ++i)
        if (ranges_[i].kind == RangeKind::Riff)
            keep_[i] = false;
    Sentence unwrapped;
    if (riffTag_)
        unwrapped.number("tag", riffTag_->offset);
    act(RepairCode::UnwrapRiff, riff->offset, riff->length, std::move(unwrapped));
}

// Places every kept range in the copy: where the stream begins there, where the marked frames
// begin. False when the map and the frames the walk handed on do not fit together.
bool Planner::layOut() {
    const auto& marks = survey_.frameMarks();
    stream_.frames = survey_.audioFrames();
    auto mark = marks.begin();
    std::int64_t at = riffTag_ ? riffTag_->length : 0;
    std::int64_t frames = 0;
    std::optional<std::int64_t> start;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const MapRange& range = ranges_[i];
        if (!addedInfo_.empty() && i == addAt_) {
            start = at;
            at += static_cast<std::int64_t>(addedInfo_.size());
        }
        if (!keep_[i])
            continue;
        if (range.kind == RangeKind::InfoFrame && !start)
            start = at;
        if (range.kind != RangeKind::Audio) {
            at += range.length;
            continue;
        }
        if (frames == 0)
            stream_.audioStart = at;
        if (!start)
            start = at;
        const std::int64_t end = range.offset + range.length;
        for (; mark != marks.end() && mark->offset < end; ++mark) {
            if (mark->offset < range.offset || mark->frame < frames || mark->frame >= frames + range.frames)
                return false;
            stream_.marks.push_back({mark->frame, at + (mark->offset - range.offset)});
        }
        frames += range.frames;
        if (!plan_.audio.empty() && plan_.audio.back().offset + plan_.audio.back().length == at) {
            plan_.audio.back().length += range.length;
            plan_.audio.back().frames += range.frames;
        } else {
            plan_.audio.push_back({RangeKind::Audio, at, range.length, range.frames, {}});
        }
        at += range.length;
        stream_.framesEnd = at;
    }
    stream_.start = start.value_or(0);
    return frames == stream_.frames && mark == marks.end() && !marks.empty() && marks.front().frame == 0;
}

// Where the stream holds more audio frames than its info frame counts and its music CRC fails:
// the CRC of the frames counted, which tells a concatenation (they are the encoder's) from audio
// bytes changed. Read again from the original, frame run by frame run: only in that case.
std::optional<std::uint16_t> Planner::countedCrc() const {
    const std::optional<std::int64_t> end = survey_.countedEnd();
    const auto& info = survey_.infoFrame();
    if (!end || !info || !info->tags.encoder || !info_.musicCrc ||
        *info_.musicCrc == info->tags.encoder->musicCrc)
        return std::nullopt;
    std::uint16_t crc = 0;
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    for (const MapRange& range : ranges_) {
        if (range.kind != RangeKind::Audio || range.offset >= *end)
            continue;
        const std::int64_t stop = std::min(range.offset + range.length, *end);
        for (std::int64_t at = range.offset; at < stop;) {
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(stop - at, std::ssize(piece)));
            if (readAt_(at, piece.data(), count) != count)
                return std::nullopt;
            crc = crc16Arc(std::span(piece).first(count), crc);
            at += static_cast<std::int64_t>(count);
        }
    }
    return crc;
}

// The info frame's fields that disagree with the repaired stream are rewritten (InfoFrameRewrite.h).
void Planner::decideInfoFrame() {
    const auto& survey = survey_.infoFrame();
    if (!survey)
        return;
    rewrite_ = rewriteInfoFrame(
        *survey, stream_, {info_.musicCrc, countedCrc(), truncatedDropped_, info_.midStreamStart.count > 0});
    if (rewrite_.bytes)
        act(RepairCode::RewriteInfoFrame, survey->offset, static_cast<std::int64_t>(survey->bytes.size()),
            rewrite_.reason);
}

// A VBR Layer III stream without an info frame gets one before its first audio frame.
void Planner::decideAddedInfoFrame() {
    if (info_.info || info_.bitrateMode != BitrateMode::Vbr || info_.firstFrame.layer != 3 ||
        !check_.find("vbr-without-info-frame"))
        return;
    const auto first = std::find_if(ranges_.begin(), ranges_.end(),
                                    [](const MapRange& range) { return range.kind == RangeKind::Audio; });
    if (first == ranges_.end())
        return;
    // Its length first, to place the frames after it; its counts once they are placed.
    addedInfo_ = makeXingFrame(survey_.firstAudioHeader(), info_.mode, 0, 0, {});
    if (addedInfo_.empty())
        return;
    addAt_ = static_cast<std::size_t>(first - ranges_.begin());
}

void Planner::judgeFindings() {
    if (!rewrite_.musicCrcRetaken)
        decisions_.musicCrc = rewrite_.musicCrcKept.value_or(Sentence(repairwords::MusicCrcKept));
    if (addedInfo_.empty())
        decisions_.vbrWithoutInfoFrame =
            Sentence(info_.firstFrame.layer != 3 ? repairwords::XingIsForLayer3 : repairwords::NoXingFrame);
    if (!rewrite_.tagCrcRestored)
        decisions_.lameTagCrc = Sentence(repairwords::LameTagUntrusted);
    const std::vector<Finding> counts = copyCountFindings();
    for (const Finding& finding : counts)
        (finding.code == "info-frame-counts-itself"    ? decisions_.infoFrameCountsItself
         : finding.code == "info-frame-count-mismatch" ? decisions_.infoFrameCountMismatch
                                                       : decisions_.infoBytesMismatch) =
            Sentence(repairwords::CountsAsCopyHolds);
    for (const Finding& finding : check_.findings)
        if (std::optional<Sentence> reason = reasonLeft(finding, decisions_))
            leave(finding, std::move(*reason));
    // What the copy's counts give that the original's did not.
    for (const Finding& finding : counts)
        if (check_.find(finding.code) == nullptr)
            leave(finding, *reasonLeft(finding, decisions_));
    if (rewrite_.musicCrcRevealed) {
        const Finding revealed{"music-crc-mismatch", Severity::Warning, info_.firstFrameOffset, 1, {}};
        leave(revealed, Sentence(repairwords::MusicCrcRevealed));
    }
}

// What the check finds in the info frame's counts as the copy holds them, against the stream as
// the copy holds it: its own rule, whatever it is (a VBRI frame counts itself by its convention).
std::vector<Finding> Planner::copyCountFindings() const {
    if (!rewrite_.tag)
        return {};
    StreamInfo copy;
    copy.info = rewrite_.tag;
    copy.frames = stream_.frames;
    copy.firstFrameOffset = stream_.start;
    copy.framesEnd = stream_.framesEnd;
    const StreamCheck check = checkStream(copy);
    std::vector<Finding> found;
    for (const std::string_view code : InfoCountCodes)
        if (const Finding* finding = check.find(code); finding && finding->severity != Severity::Info)
            found.push_back({finding->code, finding->severity, info_.firstFrameOffset, 1, {}});
    return found;
}

void Planner::buildPieces() {
    auto& pieces = plan_.pieces;
    const auto copy = [&pieces](std::int64_t offset, std::int64_t length) {
        if (length <= 0)
            return;
        if (!pieces.empty() && pieces.back().bytes.empty() &&
            pieces.back().offset + pieces.back().length == offset)
            pieces.back().length += length;
        else
            pieces.push_back({offset, length, {}});
    };
    const auto insert = [&pieces](std::vector<std::uint8_t> bytes) {
        const auto length = static_cast<std::int64_t>(bytes.size());
        pieces.push_back({0, length, std::move(bytes)});
    };
    if (riffTag_) {
        copy(riffTag_->offset, riffTag_->length);
        plan_.tags.push_back(*riffTag_);
    }
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const MapRange& range = ranges_[i];
        if (!addedInfo_.empty() && i == addAt_)
            insert(addedInfo_);
        if (!keep_[i])
            continue;
        if (isTag(range.kind))
            plan_.tags.push_back(range);
        if (range.kind == RangeKind::InfoFrame && rewrite_.bytes)
            insert(*rewrite_.bytes);
        else
            copy(range.offset, range.length);
    }
    for (const CopyPiece& piece : pieces)
        plan_.copySize += piece.length;
}

RepairPlan Planner::plan() {
    if (const auto refused = refusal()) {
        for (const Finding& finding : check_.findings)
            if (finding.severity != Severity::Info)
                leave(finding, *refused);
        return std::move(plan_);
    }
    decideRanges();
    decideRiff();
    decideAddedInfoFrame();
    if (!layOut()) {
        plan_ = {};
        for (const Finding& finding : check_.findings)
            if (finding.severity != Severity::Info)
                leave(finding, Sentence(repairwords::MapMisfits));
        return std::move(plan_);
    }
    decideInfoFrame();
    if (!addedInfo_.empty()) {
        addedInfo_ =
            makeXingFrame(survey_.firstAudioHeader(), info_.mode, static_cast<std::uint32_t>(stream_.frames),
                          static_cast<std::uint32_t>(stream_.bytes()), stream_.seekTable());
        act(RepairCode::AddInfoFrame, ranges_[addAt_].offset, static_cast<std::int64_t>(addedInfo_.size()),
            Sentence().number("frames", stream_.frames).number("bytes", stream_.bytes()));
    }
    judgeFindings();
    std::stable_sort(plan_.actions.begin(), plan_.actions.end(),
                     [](const RepairAction& a, const RepairAction& b) { return a.offset < b.offset; });
    if (!plan_.actions.empty())
        buildPieces();
    return std::move(plan_);
}

} // namespace

RepairPlan planRepair(const StreamInfo& info, const StreamCheck& check, const FileMap& map,
                      const RepairSurvey& survey, const ReadAt& readAt) {
    return Planner(info, check, map, survey, readAt).plan();
}

} // namespace mpeg
