/*
 * Plans the repair of a file, writes the repaired copy and proves it against the original.
 * planFileRepair walks the original and turns the results into a plan, writeRepairedCopy sends the
 * plan's pieces to a sink, and judgeCopy walks the copy and compares its size, audio, tags and
 * findings with what the plan expects. The audio digests of both files run on threads of their
 * own, and writeAndProveCopy lets the copy's digest follow the writing through a Written. A stop
 * gives no plan, false, or a proof with the fault Stopped.
 */
#include "analysis/FileRepair.h"

#include "analysis/ByteSink.h"
#include "analysis/FileAnalysis.h"
#include "analysis/InputFile.h"
#include "analysis/IoError.h"
#include "analysis/RepairSurvey.h"
#include "analysis/Sha256.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <vector>

namespace mpeg {

namespace {

// How much of a file is read at a time while tags are compared and audio digested.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;
// How much of the original is copied between two looks at the stop token.
constexpr std::int64_t StopPiece = std::int64_t{16} << 20;

// The returned function refers to `file` without owning it, so the file must outlive it.
ReadAt readerOf(InputFile& file) {
    return [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        return file.readAt(offset, destination, count);
    };
}

// The walks of a repair judge and map; the audio digest is taken beside them (digestOf).
WalkOptions repairWalk(bool deep, const std::stop_token& stop, WalkListener* listener) {
    WalkOptions options;
    options.check = true;
    options.map = true;
    options.mapRanges = RepairMapRanges;
    options.deep = deep;
    options.stop = stop;
    options.listener = listener;
    return options;
}

bool isTag(RangeKind kind) {
    return kind == RangeKind::Id3v2 || kind == RangeKind::Id3v1 || kind == RangeKind::Ape ||
           kind == RangeKind::Lyrics3;
}

// Whether `length` bytes of `a` from `aOffset` equal those of `b` from `bOffset`.
bool sameBytes(InputFile& a, std::int64_t aOffset, InputFile& b, std::int64_t bOffset, std::int64_t length) {
    std::vector<std::uint8_t> left(ReadPiece);
    std::vector<std::uint8_t> right(ReadPiece);
    for (std::int64_t done = 0; done < length;) {
        // Both buffers are ReadPiece long, so the last round reads just the rest. A short read on
        // either side counts as a difference, not as an error.
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(length - done, ReadPiece));
        if (a.readAt(aOffset + done, left.data(), count) != count ||
            b.readAt(bOffset + done, right.data(), count) != count ||
            !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(count), right.begin()))
            return false;
        done += static_cast<std::int64_t>(count);
    }
    return true;
}

// How far a copy being written has come, for a reader that follows the writer.
class Written {
public:
    void advance(std::int64_t bytes) {
        {
            // The count changes under the lock, so that a waiting reader cannot miss the change
            // between its check and its sleep.
            const std::lock_guard lock(mutex_);
            bytes_ += bytes;
        }
        changed_.notify_all();
    }
    // The writing is over: whole, or given up.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    // Waits until the first `end` bytes are written; false when the writing was given up first.
    bool awaitBytes(std::int64_t end) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bytes_ >= end || closed_; });
        // Judged by the count and not by closed_: bytes written before the close still serve, so a
        // reader can go on after the writer is done.
        return bytes_ >= end;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::int64_t bytes_ = 0;
    bool closed_ = false;
};

// A ByteSink that tells a Written what has gone through it.
class CountingSink : public ByteSink {
public:
    CountingSink(ByteSink& sink, Written& written)
        : sink_(sink)
        , written_(written) {}

    void write(std::span<const std::uint8_t> bytes) override {
        // Counted only once the sink has returned; counting first would let the follower read
        // bytes that are not written yet. A write that throws is not counted.
        sink_.write(bytes);
        written_.advance(static_cast<std::int64_t>(bytes.size()));
    }
    void copy(InputFile& source, std::int64_t offset, std::int64_t length) override {
        sink_.copy(source, offset, length);
        written_.advance(length);
    }

private:
    ByteSink& sink_;
    Written& written_;
};

// The SHA-256 of the runs of audio frames `runs` of `file`: the audio digest, as AudioDigest takes
// it during a walk, taken here on a thread of its own beside the walk. Nothing after a stop.
std::optional<Sha256::Digest> digestOf(InputFile& file, const std::vector<MapRange>& runs,
                                       const std::stop_token& stop, const Written* written = nullptr) {
    Sha256 sha;
    std::vector<std::uint8_t> buffer(ReadPiece);
    for (const MapRange& run : runs) {
        for (std::int64_t done = 0; done < run.length;) {
            if (stop.stop_requested())
                return std::nullopt;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(run.length - done, ReadPiece));
            // The run's offsets and the count in `written` both start at the copy's first byte. A
            // run of 1500000 bytes at 1000 waits for 1049576 bytes, then for 1501000.
            if (written != nullptr &&
                !written->awaitBytes(run.offset + done + static_cast<std::int64_t>(count)))
                return std::nullopt;
            // A short read is an error and not an empty result, since an empty one stands for a
            // stop or for a writing that was given up.
            if (file.readAt(run.offset + done, buffer.data(), count) != count)
                throw IoError(IoError::ReadPastEnd);
            sha.add(std::span(buffer).first(count));
            done += static_cast<std::int64_t>(count);
        }
    }
    return sha.finish();
}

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
    // Sorted, so that lists compare equal whatever order the findings came in. Repeats stay: a
    // code found twice does not match one planned once.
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
    // The severe findings must match exactly: one that has gone although the plan leaves it is a
    // fault just as a new one is.
    if (found != expected)
        return "the copy's check gives " + codeList(found) + " where the plan leaves " + codeList(expected);
    // Info findings may vanish but not appear: if the original has A and B, a copy with only A
    // passes and one with A and C does not.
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
        // The lengths are compared before the bytes, since sameBytes takes one length for both.
        // The offsets may differ, as a repair can move a tag.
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
    // After a stop the results are dropped even if the walk delivered them, so that no plan rests
    // on part of a file.
    if (stop.stop_requested() || !walk.check || !walk.map)
        return std::nullopt;
    RepairStart start;
    start.stream = std::move(walk.stream);
    start.check = std::move(*walk.check);
    start.map = std::move(*walk.map);
    // This comes last because planRepair works on the parts in `start`; those in `walk` have been
    // moved from.
    start.plan = planRepair(start.stream, start.check, start.map, survey, readerOf(file));
    return start;
}

bool writeRepairedCopy(InputFile& source, const RepairPlan& plan, ByteSink& sink,
                       const std::stop_token& stop) {
    for (const CopyPiece& piece : plan.pieces) {
        // A piece either brings its own bytes or names a range of the source. When it has bytes,
        // its offset and length are not looked at here.
        if (!piece.bytes.empty()) {
            sink.write(piece.bytes);
            continue;
        }
        for (std::int64_t done = 0; done < piece.length;) {
            if (stop.stop_requested())
                return false;
            // A range of 40 MiB goes in steps of 16, 16 and 8 MiB, with a look at the stop token
            // before each.
            const std::int64_t count = std::min(piece.length - done, StopPiece);
            sink.copy(source, piece.offset + done, count);
            done += count;
        }
    }
    return !stop.stop_requested();
}

namespace {

using DigestFuture = std::future<std::optional<Sha256::Digest>>;

// The second walk and the judgement, the digests of both files' audio taken on threads of their
// own meanwhile (or before).
RepairProof judgeCopy(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                      const std::stop_token& stop, DigestFuture& originalDigest, DigestFuture& copyDigest) {
    RepairProof proof;
    const RepairPlan& plan = start.plan;
    FileWalk walk = walkFile(copy, repairWalk(deep, stop, nullptr));
    // The walk has run beside the digests. get() waits for what is left of them and throws again
    // here what a digest's thread threw.
    const std::optional<Sha256::Digest> kept = originalDigest.get();
    const std::optional<Sha256::Digest> copied = copyDigest.get();
    using Fault = RepairProof::Fault;
    if (stop.stop_requested() || !walk.check || !walk.map || !kept || !copied) {
        proof.fault = Fault::Stopped;
        proof.failure = "stopped";
        return proof;
    }
    proof.stream = std::move(walk.stream);
    proof.stream.audioDigest = Sha256::hex(*copied);
    proof.check = std::move(*walk.check);
    // The first check that fails names the fault, and the later ones are not made: the tags' bytes
    // are read only when size and audio agree.
    if (proof.stream.fileSize != plan.copySize) {
        proof.fault = Fault::Size;
        proof.failure = "the copy has " + std::to_string(proof.stream.fileSize) + " bytes, the plan " +
                        std::to_string(plan.copySize);
    } else if (proof.stream.frames != start.stream.frames || !sameRuns(audioRuns(*walk.map), plan.audio) ||
               *copied != *kept) {
        // The copy's digest was taken where the plan puts the audio, so alone it says nothing
        // about where the frames are; sameRuns ties those places to the runs the walk found.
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

RepairProof proveRepair(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                        const std::stop_token& stop) {
    // The audio of both files is digested while the copy is walked: the copy's where the plan
    // put its runs of frames, which the walk must then find there.
    DigestFuture originalDigest =
        std::async(std::launch::async, [&] { return digestOf(original, audioRuns(start.map), stop); });
    // std::launch::async starts the thread now and not at get(). Should the walk throw, the
    // futures' destructors wait for the threads, which use this function's references.
    DigestFuture copyDigest =
        std::async(std::launch::async, [&] { return digestOf(copy, start.plan.audio, stop); });
    return judgeCopy(copy, original, start, deep, stop, originalDigest, copyDigest);
}

RepairProof writeAndProveCopy(InputFile& source, const RepairStart& start, CopySink& copy, unsigned mode,
                              bool deep, const std::stop_token& stop) {
    InputFile written(copy.readablePath());
    // Declared before the futures and so destroyed after them: the copy's digest thread uses
    // `written` and `progress` up to its end.
    Written progress;
    DigestFuture originalDigest =
        std::async(std::launch::async, [&] { return digestOf(source, audioRuns(start.map), stop); });
    DigestFuture copyDigest =
        std::async(std::launch::async, [&] { return digestOf(written, start.plan.audio, stop, &progress); });
    // The threads end before this function does, whatever happens to the writing.
    bool whole = false;
    try {
        CountingSink counted(copy, progress);
        whole = writeRepairedCopy(source, start.plan, counted, stop);
        // Releases a digest that still waits for bytes a stopped writing will not bring; otherwise
        // the waits below would not return.
        progress.close();
        if (whole)
            copy.finish(mode);
    } catch (...) {
        // When the writing threw, the copy's digest may be waiting for more bytes, and waiting for
        // its future would then never end. A second close, after finish() threw, changes nothing.
        progress.close();
        originalDigest.wait();
        copyDigest.wait();
        throw;
    }
    if (!whole) {
        // wait() and not get(): what a digest's thread threw is not raised here, and the result
        // stays a plain stop.
        originalDigest.wait();
        copyDigest.wait();
        RepairProof proof;
        proof.fault = RepairProof::Fault::Stopped;
        proof.failure = "stopped";
        return proof;
    }
    RepairProof proof = judgeCopy(written, source, start, deep, stop, originalDigest, copyDigest);
    written.close();
    return proof;
}

} // namespace mpeg
