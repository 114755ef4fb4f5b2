// libFuzzer target for the stream prober: any bytes as a file. Whatever the file holds, the
// prober's findings must lie inside it and agree with its bytes: the first frame and every place
// the walk went on after a sync loss begin with a valid header, every sync loss begins where
// none fitting the stream does, and tags do not overlap. The frames it hands on one by one are
// numbered from 0, follow each other inside the file, hold Layer III figures the side
// information can give, and are as many as it counts. The check's findings lie inside the file,
// one per code, and the verdict is the worst of their severities.
#include "analysis/FrameShape.h"
#include "analysis/StreamCheck.h"
#include "analysis/StreamObserver.h"
#include "analysis/StreamProbe.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

using fuzz::check;

namespace {

std::optional<mpeg::FrameShape> shapeAt(const std::uint8_t* data, std::int64_t size, std::int64_t offset) {
    if (offset < 0 || offset + 4 > size)
        return std::nullopt;
    return mpeg::frameShapeOf(mpeg::headerWord(data + offset));
}

// Checks each frame as it comes against the ones before.
class FrameChecker : public mpeg::StreamObserver {
public:
    explicit FrameChecker(std::int64_t fileSize)
        : fileSize_(fileSize) {}

    void frame(const mpeg::FrameRecord& record) override {
        check(record.number == next_ && record.offset >= end_ && record.length > 0 &&
              record.offset + record.length <= fileSize_ && record.bitrate > 0);
        check(!record.info || record.number == 0);
        if (record.layer3)
            check(record.mainDataBegin >= 0 && record.mainDataBegin <= 511 && record.mainDataBytes >= 0 &&
                  record.mainDataBytes <= 4 * 4095 / 8 + 1 && record.reservoir >= 0 &&
                  record.reservoir <= 511 && record.unusedBytes >= 0);
        else
            check(record.mainDataBegin == 0 && record.mainDataBytes == 0 && record.reservoir == 0 &&
                  record.unusedBytes == 0);
        audio += record.info ? 0 : 1;
        ++next_;
        end_ = record.offset + record.length;
    }
    void syncLoss(const mpeg::SyncLoss& /*loss*/) override { ++losses; }

    std::int64_t audio = 0;
    std::size_t losses = 0;

private:
    std::int64_t fileSize_;
    std::int64_t next_ = 0;
    std::int64_t end_ = 0;
};

void checkFindings(const mpeg::StreamInfo& info, std::int64_t fileSize) {
    const mpeg::StreamCheck result = mpeg::checkStream(info);
    std::set<std::string_view> codes;
    mpeg::Severity worst = mpeg::Severity::Info;
    for (const mpeg::Finding& finding : result.findings) {
        check(codes.insert(finding.code).second && finding.count >= 1 && !finding.message.empty());
        check(!finding.offset || (*finding.offset >= 0 && *finding.offset < fileSize));
        check(finding.severity == mpeg::severityOf(finding.code));
        worst = std::max(worst, finding.severity);
    }
    const mpeg::Verdict verdict = result.findings.empty()            ? mpeg::Verdict::Ok
                                  : worst == mpeg::Severity::Error   ? mpeg::Verdict::Errors
                                  : worst == mpeg::Severity::Warning ? mpeg::Verdict::Warnings
                                                                     : mpeg::Verdict::Ok;
    check(result.verdict == verdict);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (std::size_t{1} << 20))
        return -1;
    const auto fileSize = static_cast<std::int64_t>(size);
    FrameChecker frames(fileSize);
    const mpeg::StreamInfo info = mpeg::probeStream(fuzz::ScratchFile(data, size).name(), {}, &frames);
    check(frames.audio == info.frames && frames.losses == info.syncLosses.size());
    checkFindings(info, fileSize);

    std::int64_t tagEnd = 0;
    for (const mpeg::TagInfo& tag : info.tags) {
        check(!tag.type.empty() && tag.offset >= tagEnd && tag.size > 0 && tag.offset + tag.size <= fileSize);
        tagEnd = tag.offset + tag.size;
    }

    if (!info.firstFrameOffset) {
        check(info.frames == 0 && info.syncLosses.empty() && info.skippedBeforeFirstFrame == 0 &&
              info.averageBitrate == 0 && !info.info && !info.encoder && info.crc.checked == 0);
        return 0;
    }
    const std::int64_t first = *info.firstFrameOffset;
    const auto firstShape = shapeAt(data, fileSize, first);
    check(firstShape && firstShape->sameStreamAs(info.firstFrame));
    check(info.skippedBeforeFirstFrame >= 0 && info.skippedBeforeFirstFrame <= first);

    // Frames are at least as long as a header and its side information.
    check(info.frames >= 0 && info.frames * 13 <= fileSize - first);
    check(info.crc.failed >= 0 && info.crc.failed <= info.crc.checked && info.crc.checked <= info.frames);
    if (info.frames > 0) {
        check(info.minBitrate > 0 && info.minBitrate <= info.maxBitrate);
        check(info.durationSeconds > 0);
    } else {
        check(info.averageBitrate == 0 && info.durationSeconds == 0);
    }

    std::int64_t previous = first;
    for (const mpeg::SyncLoss& loss : info.syncLosses) {
        check(loss.offset > previous && loss.skipped > 0 && loss.offset + loss.skipped <= fileSize);
        previous = loss.offset;
        const auto lost = shapeAt(data, fileSize, loss.offset);
        check(!lost || !lost->sameStreamAs(info.firstFrame) ||
              (lost->bitrateIndex == 0) != (info.firstFrame.bitrateIndex == 0));
        // The walk goes on at a frame of its stream, or the skip runs to the end of the audio:
        // the end of the file or a tag behind it, whose bytes may look like any header.
        const std::int64_t resumeAt = loss.offset + loss.skipped;
        const bool audioEnds = resumeAt == fileSize || std::any_of(info.tags.begin(), info.tags.end(),
                                                                   [resumeAt](const mpeg::TagInfo& tag) {
                                                                       return tag.offset == resumeAt;
                                                                   });
        const auto resumed = shapeAt(data, fileSize, resumeAt);
        check(audioEnds || !resumed || resumed->sameStreamAs(info.firstFrame));
    }
    return 0;
}
