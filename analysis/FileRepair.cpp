#include "analysis/FileRepair.h"

#include "analysis/ByteSink.h"
#include "analysis/FileAnalysis.h"
#include "analysis/InputFile.h"
#include "analysis/IoError.h"
#include "analysis/RepairSurvey.h"

#include <algorithm>
#include <vector>

namespace mpeg {

namespace {

// How much of the original is read at a time while the copy is written and its tags compared.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;

ReadAt readerOf(InputFile& file) {
    return [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        return file.readAt(offset, destination, count);
    };
}

WalkOptions repairWalk(bool deep, const std::stop_token& stop, WalkListener* listener) {
    WalkOptions options;
    options.check = true;
    options.map = true;
    options.mapRanges = RepairMapRanges;
    options.deep = deep;
    options.digest = true;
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
    std::vector<std::uint8_t> left(ReadPiece), right(ReadPiece);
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
    for (const std::string_view code : codes)
        text += (text.empty() ? "" : ", ") + std::string(code);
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
    for (const MapRange& range : copyMap.ranges())
        if (isTag(range.kind))
            tags.push_back(range);
    if (tags.size() != plan.tags.size())
        return "the copy holds " + std::to_string(tags.size()) + " tags, the original " +
               std::to_string(plan.tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const MapRange& mine = tags[i];
        const MapRange& theirs = plan.tags[i];
        if (mine.kind != theirs.kind || mine.length != theirs.length ||
            !sameBytes(copy, mine.offset, original, theirs.offset, theirs.length))
            return "the copy's " + std::string(rangeKindText(mine.kind)) + " tag at " + std::to_string(mine.offset) +
                   " is not the original's at " + std::to_string(theirs.offset);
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

bool writeRepairedCopy(InputFile& source, const RepairPlan& plan, ByteSink& sink, const std::stop_token& stop) {
    std::vector<std::uint8_t> buffer(ReadPiece);
    for (const CopyPiece& piece : plan.pieces) {
        if (!piece.bytes.empty()) {
            sink.write(piece.bytes);
            continue;
        }
        for (std::int64_t done = 0; done < piece.length;) {
            if (stop.stop_requested())
                return false;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(piece.length - done, ReadPiece));
            if (source.readAt(piece.offset + done, buffer.data(), count) != count)
                throw IoError(IoError::ReadPastEnd);
            sink.write(std::span(buffer).first(count));
            done += static_cast<std::int64_t>(count);
        }
    }
    return !stop.stop_requested();
}

RepairProof proveRepair(InputFile& copy, InputFile& original, const RepairStart& start, bool deep,
                        const std::stop_token& stop) {
    RepairProof proof;
    FileWalk walk = walkFile(copy, repairWalk(deep, stop, nullptr));
    if (stop.stop_requested() || !walk.check || !walk.map) {
        proof.failure = "stopped";
        return proof;
    }
    proof.stream = std::move(walk.stream);
    proof.check = std::move(*walk.check);
    const RepairPlan& plan = start.plan;
    if (proof.stream.fileSize != plan.copySize)
        proof.failure = "the copy has " + std::to_string(proof.stream.fileSize) + " bytes, the plan " +
                        std::to_string(plan.copySize);
    else if (proof.stream.frames != start.stream.frames || proof.stream.audioDigest != start.stream.audioDigest)
        proof.failure = "the copy's audio frames (" + std::to_string(proof.stream.frames) +
                        ") are not the original's (" + std::to_string(start.stream.frames) + ")";
    else if (const auto fault = findingsFault(proof.check, start.check, plan))
        proof.failure = *fault;
    else if (const auto tagFault = tagsFault(copy, *walk.map, original, plan))
        proof.failure = *tagFault;
    proof.holds = proof.failure.empty();
    return proof;
}

} // namespace mpeg
