#include "analysis/repair/FileRepair.h"

#include "analysis/check/FileAnalysis.h"
#include "analysis/checksum/Sha256.h"
#include "analysis/io/ByteSink.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/RunReader.h"
#include "analysis/repair/DecoderWitness.h"
#include "analysis/repair/RepairSurvey.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace mpeg {

namespace {

// How much of a file is read at a time while tags are compared and audio digested.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;
// How much of the original is copied between two looks at the stop token.
constexpr std::int64_t StopPiece = std::int64_t{16} << 20;

ReadAt readerOf(InputFile& file) {
    return [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        return file.readAt(offset, destination, count);
    };
}

// The walks of a repair judge and map; the audio digest is taken beside them (RunsDigest).
WalkOptions repairWalk(bool deep, const std::stop_token& stop, WalkListener* listener) {
    return {.stop = stop,
            .listeners = {listener},
            .check = true,
            .deep = deep,
            .map = true,
            .mapRanges = RepairMapRanges};
}

// Whether `length` bytes of `a` from `aOffset` equal those of `b` from `bOffset`.
bool sameBytes(InputFile& a, std::int64_t aOffset, InputFile& b, std::int64_t bOffset, std::int64_t length) {
    std::vector<std::uint8_t> left(ReadPiece);
    std::vector<std::uint8_t> right(ReadPiece);
    for (std::int64_t done = 0; done < length;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(length - done, ReadPiece));
        if (a.readAt(aOffset + done, left.data(), count) != count ||
            b.readAt(bOffset + done, right.data(), count) != count ||
            !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(count), right.begin()))
            return false;
        done += static_cast<std::int64_t>(count);
    }
    return true;
}

// The audio digest, as AudioDigest takes it during a walk, of runs of frames handed on to it,
// taken on a RunReader: beside the walk of the copy, or behind its writing. Nothing after a stop.
class RunsDigest {
public:
    RunsDigest(InputFile& file, const std::stop_token& stop)
        : reader_(file, [this](std::span<const std::uint8_t> bytes) { sha_.add(bytes); })
        , onStop_(stop, [this] { reader_.abandon(); }) {}

    void add(const MapRange& run) { reader_.add(run.offset, run.offset + run.length); }
    void addAll(const std::vector<MapRange>& runs) {
        for (const MapRange& run : runs)
            add(run);
    }
    std::optional<Sha256::Digest> finish() {
        if (!reader_.finish())
            return std::nullopt;
        return sha_.finish();
    }

private:
    Sha256 sha_;
    RunReader reader_;
    std::stop_callback<std::function<void()>> onStop_;
};

// A sink that hands each run of audio frames of the copy to its digest once it is written, and
// tells how many bytes have gone through it.
class FollowingSink : public ByteSink {
public:
    FollowingSink(ByteSink& sink, const std::vector<MapRange>& runs, RunsDigest& digest,
                  const std::function<void(std::int64_t)>& progress)
        : sink_(sink)
        , runs_(runs)
        , digest_(digest)
        , progress_(progress) {}

    void write(std::span<const std::uint8_t> bytes) override {
        sink_.write(bytes);
        advance(static_cast<std::int64_t>(bytes.size()));
    }
    void copy(InputFile& source, std::int64_t offset, std::int64_t length) override {
        sink_.copy(source, offset, length);
        advance(length);
    }

private:
    // The parts of the runs that lie in the bytes just written, from `written_` to its new end.
    void advance(std::int64_t bytes) {
        const std::int64_t end = written_ + bytes;
        for (; next_ < runs_.size() && runs_[next_].offset < end; ++next_) {
            const MapRange& run = runs_[next_];
            const std::int64_t from = std::max(run.offset, written_);
            const std::int64_t to = std::min(run.offset + run.length, end);
            digest_.add({RangeKind::Audio, from, to - from, 0, {}});
            if (to < run.offset + run.length)
                break; // the rest of this run comes with later bytes
        }
        written_ = end;
        if (progress_)
            progress_(written_);
    }

    ByteSink& sink_;
    const std::vector<MapRange>& runs_;
    RunsDigest& digest_;
    const std::function<void(std::int64_t)>& progress_;
    std::size_t next_ = 0;
    std::int64_t written_ = 0;
};

std::vector<MapRange> audioRuns(const FileMap& map) {
    std::vector<MapRange> runs;
    std::copy_if(map.ranges().begin(), map.ranges().end(), std::back_inserter(runs),
                 [](const MapRange& range) { return range.kind == RangeKind::Audio; });
    return runs;
}

bool sameRuns(const std::vector<MapRange>& found, const std::vector<MapRange>& planned) {
    return std::equal(found.begin(), found.end(), planned.begin(), planned.end(),
                      [](const MapRange& a, const MapRange& b) {
                          return a.offset == b.offset && a.length == b.length && a.frames == b.frames;
                      });
}

std::vector<std::string_view> severeCodes(const StreamCheck& check) {
    std::vector<std::string_view> codes;
    for (const Finding& finding : check.findings)
        if (finding.severity != Severity::Info)
            codes.push_back(finding.code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string codeList(const std::vector<std::string_view>& codes) {
    std::string text;
    for (const std::string_view code : codes) {
        // Appended piece by piece: GCC 12 takes a concatenation here for an oversized copy at -O3.
        if (!text.empty())
            text += ", ";
        text += code;
    }
    return text.empty() ? "none" : text;
}

std::optional<std::string> findingsFault(const StreamCheck& copy, const StreamCheck& original,
                                         const RepairPlan& plan) {
    std::vector<std::string_view> expected = plan.remaining;
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string_view> found = severeCodes(copy);
    if (found != expected)
        return "the copy's check gives " + codeList(found) + " where the plan leaves " + codeList(expected);
    for (const Finding& finding : copy.findings)
        if (finding.severity == Severity::Info && original.find(finding.code) == nullptr)
            return "the copy's check gives " + std::string(finding.code) + ", which the original did not";
    return std::nullopt;
}

std::optional<std::string> tagsFault(InputFile& copy, const FileMap& copyMap, InputFile& original,
                                     const RepairPlan& plan) {
    std::vector<MapRange> tags;
    std::copy_if(copyMap.ranges().begin(), copyMap.ranges().end(), std::back_inserter(tags),
                 [](const MapRange& range) { return isTag(range.kind); });
    if (tags.size() != plan.tags.size())
        return "the copy holds " + std::to_string(tags.size()) + " tags, the original " +
               std::to_string(plan.tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const MapRange& mine = tags[i];
        const MapRange& theirs = plan.tags[i];
        if (mine.kind != theirs.kind || mine.length != theirs.length ||
            !sameBytes(copy, mine.offset, original, theirs.offset, theirs.length))
            return "the copy's " + std::string(rangeKindText(mine.kind)) + " tag at " +
                   std::to_string(mine.offset) + " is not the original's at " + std::to_string(theirs.offset);
    }
    return std::nullopt;
}

} // namespace

std::optional<RepairStart> planFileRepair(InputFile& file, bool deep, const std::stop_token& stop) {
    RepairSurvey survey;
    FileWalk walk = walkFile(file, repairWalk(deep, stop, &survey));
    if (stop.stop_requested() || !walk.check || !walk.map)
        return std::nullopt;
    RepairStart start;
    start.stream = std::move(walk.stream);
    start.check = std::move(*walk.check);
    start.map = std::move(*walk.map);
    start.plan = planRepair(start.stream, start.check, start.map, survey, readerOf(file));
    return start;
}

std::optional<RepairStart> planFileRepair(InputFile& file, const WalkedFile& walked, bool deep,
                                          const std::stop_token& stop) {
    if (walked.map.omitted() > 0)
        return planFileRepair(file, deep, stop);
    RepairStart start{walked.stream, walked.check, walked.map, {}};
    start.plan = planRepair(start.stream, start.check, start.map, walked.survey, readerOf(file));
    return start;
}

bool writeRepairedCopy(InputFile& source, const RepairPlan& plan, ByteSink& sink,
                       const std::stop_token& stop) {
    for (const CopyPiece& piece : plan.pieces) {
        if (!piece.bytes.empty()) {
            sink.write(piece.bytes);
            continue;
        }
        for (std::int64_t done = 0; done < piece.length;) {
            if (stop.stop_requested())
                return false;
            const std::int64_t count = std::min(piece.length - done, StopPiece);
            sink.copy(source, piece.offset + done, count);
            done += count;
        }
    }
    return !stop.stop_requested();
}

namespace {

// The second walk and the judgement; the digests of both files' audio are taken meanwhile.
RepairProof judgeCopy(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                      const std::stop_token& stop, RunsDigest& originalDigest, RunsDigest& copyDigest) {
    RepairProof proof;
    const RepairPlan& plan = start.plan;
    FileWalk walk = walkFile(copy, repairWalk(deep, stop, nullptr));
    const std::optional<Sha256::Digest> kept = originalDigest.finish();
    const std::optional<Sha256::Digest> copied = copyDigest.finish();
    using Fault = RepairProof::Fault;
    if (stop.stop_requested() || !walk.check || !walk.map || !kept || !copied) {
        proof.fault = Fault::Stopped;
        proof.failure = "stopped";
        return proof;
    }
    proof.stream = std::move(walk.stream);
    proof.stream.audioDigest = Sha256::hex(*copied);
    proof.check = std::move(*walk.check);
    if (proof.stream.fileSize != plan.copySize) {
        proof.fault = Fault::Size;
        proof.failure = "the copy has " + std::to_string(proof.stream.fileSize) + " bytes, the plan " +
                        std::to_string(plan.copySize);
    } else if (proof.stream.frames != start.stream.frames || !sameRuns(audioRuns(*walk.map), plan.audio) ||
               *copied != *kept) {
        proof.fault = Fault::Audio;
        proof.failure = "the copy's audio frames (" + std::to_string(proof.stream.frames) +
                        ") are not the original's (" + std::to_string(start.stream.frames) + ")";
    } else if (const auto tagFault = tagsFault(copy, *walk.map, original, plan)) {
        proof.fault = Fault::Tags;
        proof.failure = *tagFault;
    } else if (const auto fault = findingsFault(proof.check, start.check, plan)) {
        proof.fault = Fault::Findings;
        proof.failure = *fault;
    }
    proof.holds = proof.fault == Fault::None;
    return proof;
}

} // namespace

std::optional<RepairProof> witnessRefuses(InputFile& original, const RepairStart& start) {
    const std::vector<DecoderWitness::Drop> drops = DecoderWitness::dropsOf(start.plan);
    if (drops.empty())
        return std::nullopt;
    const DecoderWitness witness(start.stream.firstFrame, readerOf(original), start.stream.fileSize);
    const std::optional<DecoderWitness::Disagreement> found = witness.examine(drops);
    if (!found)
        return std::nullopt;
    RepairProof proof;
    proof.fault = RepairProof::Fault::Witness;
    proof.failure = found->text();
    return proof;
}

RepairProof proveRepair(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                        const std::stop_token& stop) {
    if (std::optional<RepairProof> refused = witnessRefuses(original, start))
        return std::move(*refused);
    // The audio of both files is digested while the copy is walked: the copy's where the plan
    // put its runs of frames, which the walk must then find there.
    RunsDigest originalDigest(original, stop);
    originalDigest.addAll(audioRuns(start.map));
    RunsDigest copyDigest(copy, stop);
    copyDigest.addAll(start.plan.audio);
    return judgeCopy(copy, original, start, deep, stop, originalDigest, copyDigest);
}

RepairProof writeAndProveCopy(InputFile& source, const RepairStart& start, CopySink& copy, unsigned mode,
                              bool deep, const std::stop_token& stop,
                              const std::function<void(std::int64_t)>& progress) {
    if (std::optional<RepairProof> refused = witnessRefuses(source, start))
        return std::move(*refused);
    InputFile written(copy.readablePath());
    RunsDigest originalDigest(source, stop);
    originalDigest.addAll(audioRuns(start.map));
    RunsDigest copyDigest(written, stop);
    FollowingSink following(copy, start.plan.audio, copyDigest, progress);
    if (!writeRepairedCopy(source, start.plan, following, stop)) {
        RepairProof proof;
        proof.fault = RepairProof::Fault::Stopped;
        proof.failure = "stopped";
        return proof;
    }
    copy.finish(mode);
    RepairProof proof = judgeCopy(written, source, start, deep, stop, originalDigest, copyDigest);
    written.close();
    return proof;
}

} // namespace mpeg
