#include "analysis/repair/FileRepair.h"

#include "analysis/check/FileAnalysis.h"
#include "analysis/checksum/Sha256.h"
#include "analysis/io/ByteSink.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/RunReader.h"
#include "analysis/io/WriteFrontier.h"
#include "analysis/repair/DecoderWitness.h"
#include "analysis/repair/RepairSurvey.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace mpeg {

namespace {

// How much of a file is read at a time while tags are compared and audio digested.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;
// How much of the original is read at a time to be held against the copy's bytes: a piece that
// stays in the processor's cache beside the copy's.
constexpr std::size_t ComparePiece = std::size_t{256} << 10;
// How much of the original is copied between two looks at the stop token.
constexpr std::int64_t StopPiece = std::int64_t{16} << 20;

ReadAt readerOf(InputFile& file) {
    return [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        return file.readAt(offset, destination, count);
    };
}

// The walks of a repair judge and map; the copy's audio is held against the original's beside them
// (AudioWitness), and with `digest` the walk takes the original's audio digest.
WalkOptions repairWalk(bool deep, const std::stop_token& stop, WalkListener* listener, bool digest = false) {
    return {.stop = stop,
            .listeners = {listener},
            .check = true,
            .deep = deep,
            .digest = digest,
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

std::vector<MapRange> audioRuns(const FileMap& map) {
    std::vector<MapRange> runs;
    std::copy_if(map.ranges().begin(), map.ranges().end(), std::back_inserter(runs),
                 [](const MapRange& range) { return range.kind == RangeKind::Audio; });
    return runs;
}

// The audio digest, as AudioDigest takes it during a walk, of runs of frames handed on to it,
// taken on a RunReader: beside the walk of the copy, or behind its writing. Nothing after a stop.
class RunsDigest {
public:
    RunsDigest(InputFile& file, const std::stop_token& stop)
        : reader_(file, [this](std::span<const std::uint8_t> bytes) { sha_.add(bytes); })
        , onStop_(stop, [this] { reader_.abandon(); }) {}

    void add(const MapRange& run) { reader_.add(run.offset, run.offset + run.length); }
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

// The copy's runs of frames, read as they are handed on, held byte for byte against the
// original's runs (the same frames, in the same order, elsewhere in the file), which are read at
// the same pace: at the speed of memory, where a digest of each would be a hash's.
class RunsComparison {
public:
    RunsComparison(InputFile& copy, InputFile& original, std::vector<MapRange> originalRuns,
                   const std::stop_token& stop)
        : original_(original)
        , runs_(std::move(originalRuns))
        , reader_(copy, [this](std::span<const std::uint8_t> bytes) { compare(bytes); })
        , onStop_(stop, [this] { reader_.abandon(); }) {}

    void add(const MapRange& run) { reader_.add(run.offset, run.offset + run.length); }
    // Whether the copy's runs hold the original's bytes, all of them; nothing after a stop.
    std::optional<bool> finish() {
        if (!reader_.finish())
            return std::nullopt;
        return same_ && next_ == runs_.size();
    }

private:
    void compare(std::span<const std::uint8_t> bytes) {
        while (same_ && !bytes.empty()) {
            if (next_ == runs_.size()) {
                same_ = false; // the copy holds more
                return;
            }
            const MapRange& run = runs_[next_];
            const auto count = static_cast<std::size_t>(
                std::min({run.length - into_, static_cast<std::int64_t>(bytes.size()), std::ssize(piece_)}));
            same_ =
                original_.readAt(run.offset + into_, piece_.data(), count) == count &&
                std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), piece_.begin());
            bytes = bytes.subspan(count);
            into_ += static_cast<std::int64_t>(count);
            if (into_ == run.length) {
                ++next_;
                into_ = 0;
            }
        }
    }

    InputFile& original_;
    std::vector<MapRange> runs_;
    std::size_t next_ = 0;  // the original's run the copy's next byte is held against
    std::int64_t into_ = 0; // and how far into it
    bool same_ = true;
    std::vector<std::uint8_t> piece_ = std::vector<std::uint8_t>(ComparePiece);
    RunReader reader_;
    std::stop_callback<std::function<void()>> onStop_;
};

// The second witness of the audio beside the copy's walk: its runs of frames hold the original's
// bytes. Where the walk of the original took the audio's SHA-256 (a digest was asked for), the
// copy's is taken and compared with it, and is the copy's digest; else the bytes are compared.
class AudioWitness {
public:
    AudioWitness(InputFile& copy, InputFile& original, const RepairStart& start, const std::stop_token& stop)
        : expected_(start.stream.audioDigest) {
        if (expected_)
            digest_.emplace(copy, stop);
        else
            comparison_.emplace(copy, original, audioRuns(start.map), stop);
    }

    void add(const MapRange& run) {
        if (digest_)
            digest_->add(run);
        else
            comparison_->add(run);
    }

    // Whether the copy's audio is the original's; nothing after a stop.
    std::optional<bool> finish() {
        if (comparison_)
            return comparison_->finish();
        const std::optional<Sha256::Digest> digest = digest_->finish();
        if (!digest)
            return std::nullopt;
        copyDigest_ = Sha256::hex(*digest);
        return copyDigest_ == *expected_;
    }

    // The copy's audio digest, where one was taken.
    const std::optional<std::string>& copyDigest() const { return copyDigest_; }

private:
    std::optional<std::string> expected_;
    std::optional<RunsDigest> digest_;
    std::optional<RunsComparison> comparison_;
    std::optional<std::string> copyDigest_;
};

// A sink that hands each run of audio frames of the copy to its witness once it is written, and
// tells how many bytes have gone through it.
class FollowingSink : public ByteSink {
public:
    FollowingSink(ByteSink& sink, const std::vector<MapRange>& runs, AudioWitness& witness,
                  const std::function<void(std::int64_t)>& progress, WriteFrontier& frontier)
        : sink_(sink)
        , runs_(runs)
        , witness_(witness)
        , progress_(progress)
        , frontier_(frontier) {}

    void write(std::span<const std::uint8_t> bytes) override {
        sink_.write(bytes);
        advance(static_cast<std::int64_t>(bytes.size()));
    }
    void copy(InputFile& source, std::int64_t offset, std::int64_t length) override {
        sink_.copy(source, offset, length);
        advance(length);
    }
    // The next `bytes` were written before: the copy's end, written first.
    void skip(std::int64_t bytes) { advance(bytes); }

private:
    // The parts of the runs that lie in the bytes just written, from `written_` to its new end.
    void advance(std::int64_t bytes) {
        const std::int64_t end = written_ + bytes;
        for (; next_ < runs_.size() && runs_[next_].offset < end; ++next_) {
            const MapRange& run = runs_[next_];
            const std::int64_t from = std::max(run.offset, written_);
            const std::int64_t to = std::min(run.offset + run.length, end);
            witness_.add({RangeKind::Audio, from, to - from, 0, {}});
            if (to < run.offset + run.length)
                break; // the rest of this run comes with later bytes
        }
        written_ = end;
        frontier_.wroteHead(written_);
        if (progress_)
            progress_(written_);
    }

    ByteSink& sink_;
    const std::vector<MapRange>& runs_;
    AudioWitness& witness_;
    const std::function<void(std::int64_t)>& progress_;
    WriteFrontier& frontier_;
    std::size_t next_ = 0;
    std::int64_t written_ = 0;
};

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

std::optional<RepairStart> planFileRepair(InputFile& file, bool deep, const std::stop_token& stop,
                                          bool digest) {
    RepairSurvey survey;
    FileWalk walk = walkFile(file, repairWalk(deep, stop, &survey, digest));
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

namespace {

// Writes the bytes of the copy from `from` up to `to` into `sink`, from the pieces that hold them.
// False when a stop request came first.
bool writeRange(InputFile& source, const RepairPlan& plan, ByteSink& sink, std::int64_t from, std::int64_t to,
                const std::stop_token& stop) {
    std::int64_t at = 0; // where the piece begins in the copy
    for (const CopyPiece& piece : plan.pieces) {
        const std::int64_t begin = std::max(from, at);
        const std::int64_t end = std::min(to, at + piece.length);
        const std::int64_t into = begin - at;
        at += piece.length;
        if (begin >= end)
            continue;
        if (!piece.bytes.empty()) {
            sink.write(std::span(piece.bytes)
                           .subspan(static_cast<std::size_t>(into), static_cast<std::size_t>(end - begin)));
            continue;
        }
        for (std::int64_t done = 0; done < end - begin;) {
            if (stop.stop_requested())
                return false;
            const std::int64_t count = std::min(end - begin - done, StopPiece);
            sink.copy(source, piece.offset + into + done, count);
            done += count;
        }
    }
    return !stop.stop_requested();
}

// Where the end of the copy begins that is written first, so that its walk may follow the
// writing from the start: the walk reads the tags after the audio (and looks for an ID3v1 and an
// APE tag in the last bytes) before it walks the frames. A margin before the audio's end, and at
// least as much before the copy's end.
constexpr std::int64_t TailMargin = std::int64_t{64} << 10;

std::int64_t tailOf(const RepairPlan& plan) {
    const std::int64_t audioEnd =
        plan.audio.empty() ? 0 : plan.audio.back().offset + plan.audio.back().length;
    return std::max<std::int64_t>(0, std::min(plan.copySize, audioEnd) - TailMargin);
}

} // namespace

bool writeRepairedCopy(InputFile& source, const RepairPlan& plan, ByteSink& sink,
                       const std::stop_token& stop) {
    return writeRange(source, plan, sink, 0, plan.copySize, stop);
}

namespace {

// The judgement of the copy's walk; its audio is held against the original's meanwhile.
RepairProof judgeCopy(InputFile& copy, InputFile& original, const RepairStart& start, FileWalk walk,
                      const std::stop_token& stop, AudioWitness& audio) {
    RepairProof proof;
    const RepairPlan& plan = start.plan;
    const std::optional<bool> sameAudio = audio.finish();
    using Fault = RepairProof::Fault;
    if (stop.stop_requested() || !walk.check || !walk.map || !sameAudio) {
        proof.fault = Fault::Stopped;
        proof.failure = "stopped";
        return proof;
    }
    proof.stream = std::move(walk.stream);
    proof.stream.audioDigest = audio.copyDigest();
    proof.check = std::move(*walk.check);
    if (proof.stream.fileSize != plan.copySize) {
        proof.fault = Fault::Size;
        proof.failure = "the copy has " + std::to_string(proof.stream.fileSize) + " bytes, the plan " +
                        std::to_string(plan.copySize);
    } else if (proof.stream.frames != start.stream.frames || !sameRuns(audioRuns(*walk.map), plan.audio) ||
               !*sameAudio) {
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

// Whether libmpg123, reading what the plan drops from `original` in its context, finds audio there
// (DecoderWitness.h): a proof that does not hold (Fault::Witness), saying what it found, or nothing.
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

} // namespace

RepairProof proveRepair(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                        const std::stop_token& stop) {
    if (std::optional<RepairProof> refused = witnessRefuses(original, start))
        return std::move(*refused);
    // The copy's audio is held against the original's while the copy is walked: where the plan
    // put its runs of frames, which the walk must then find there.
    AudioWitness audio(copy, original, start, stop);
    for (const MapRange& run : start.plan.audio)
        audio.add(run);
    FileWalk walk = walkFile(copy, repairWalk(deep, stop, nullptr));
    return judgeCopy(copy, original, start, std::move(walk), stop, audio);
}

RepairProof writeAndProveCopy(InputFile& source, const RepairStart& start, CopySink& copy, unsigned mode,
                              bool deep, const std::stop_token& stop,
                              const std::function<void(std::int64_t)>& progress) {
    if (std::optional<RepairProof> refused = witnessRefuses(source, start))
        return std::move(*refused);
    const RepairPlan& plan = start.plan;
    RepairProof stopped;
    stopped.fault = RepairProof::Fault::Stopped;
    stopped.failure = "stopped";
    // The end first, at its place in a file of the copy's size; then the rest from the start,
    // which the copy's walk follows, a piece behind, as the audio's witness does.
    const std::int64_t tail = tailOf(plan);
    copy.resize(plan.copySize);
    copy.moveTo(tail);
    if (!writeRange(source, plan, copy, tail, plan.copySize, stop))
        return stopped;
    copy.moveTo(0);
    WriteFrontier frontier(plan.copySize);
    frontier.wroteTail(tail);
    InputFile written(copy.readablePath());
    written.follow(frontier);
    AudioWitness audio(written, source, start, stop);
    FollowingSink following(copy, plan.audio, audio, progress, frontier);
    std::optional<FileWalk> walk;
    std::exception_ptr walkFailure;
    std::jthread walker([&] {
        try {
            walk = walkFile(written, repairWalk(deep, stop, nullptr));
        } catch (const ReadAbandoned&) {
            // the writing was given up
        } catch (...) {
            walkFailure = std::current_exception();
        }
    });
    // Whatever ends the writing, the walk is let go before it is waited for.
    const auto release = [&frontier](void*) {
        frontier.abandon();
    };
    std::unique_ptr<void, decltype(release)> abandonOnExit(&frontier, release);
    if (!writeRange(source, plan, following, 0, tail, stop))
        return stopped;
    following.skip(plan.copySize - tail);
    copy.finish(mode);
    walker.join();
    if (walkFailure)
        std::rethrow_exception(walkFailure);
    if (!walk)
        return stopped;
    RepairProof proof = judgeCopy(written, source, start, std::move(*walk), stop, audio);
    written.close();
    return proof;
}

} // namespace mpeg
