// libFuzzer target for the stream prober: any bytes as a file. Whatever the file holds, the
// prober's findings must lie inside it and agree with its bytes: the first frame and every place
// the walk went on after a sync loss begin with a valid header, every sync loss begins where
// none fitting the stream does, and tags do not overlap. Its figures must agree with each other
// (the average bitrate between the lowest and the highest, the mode that of most frames), and its
// memory must stay within the reader's buffer and a few bytes per byte of input: the list of
// tags does not grow with their number. The frames it hands on one by one are numbered from 0,
// follow each other inside the file, hold Layer III figures the side information can give, and
// are as many as it counts. The check's findings lie inside the file, one per code, and the
// verdict is the worst of their severities.
#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameShape.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/LookaheadReader.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define MPEGHEADER_HEAP_HOOKS 1
#endif
#endif

using fuzz::check;

namespace {

std::optional<mpeg::FrameShape> shapeAt(const std::uint8_t* data, std::int64_t size, std::int64_t offset) {
    if (offset < 0 || offset + 4 > size)
        return std::nullopt;
    return mpeg::frameShapeOf(mpeg::headerWord(data + offset));
}

// Checks each frame as it comes against the ones before.
class FrameChecker : public mpeg::WalkListener {
public:
    explicit FrameChecker(std::int64_t fileSize)
        : fileSize_(fileSize) {}

    void record(const mpeg::FrameRecord& record) override {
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
        check(codes.insert(finding.code).second && finding.count >= 1 && !finding.message().empty());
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

// Whether a Layer I frame's bit allocation holds no forbidden 1111 (any other frame: true).
bool layer1AllocationAllowed(const std::uint8_t* data, std::int64_t size, std::int64_t offset,
                             const mpeg::FrameShape& shape) {
    if (shape.layer != 1)
        return true;
    const int fields =
        mpeg::allocationBits(1, shape.version == mpeg::MpegVersion::Mpeg1, shape.mode, shape.modeExtension) /
        4;
    const std::int64_t start = offset + 4 + (shape.crc ? 2 : 0);
    for (int field = 0; field < fields && start + field / 2 < size; ++field) {
        const std::uint8_t byte = data[start + field / 2];
        if ((field % 2 == 0 ? byte >> 4 : byte & 0xF) == 0xF)
            return false;
    }
    return true;
}

// The most heap the prober held at once while it walked, through the sanitizer's allocation
// hooks (0 in a build without AddressSanitizer).
class HeapPeak {
public:
    HeapPeak() {
#ifdef MPEGHEADER_HEAP_HOOKS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(allocated, freed) != 0;
        check(installed);
        live_ = 0;
        peak_ = 0;
        measuring_ = true;
#endif
    }
    ~HeapPeak() {
        measuring_ = false;
    }

    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    std::int64_t bytes() const {
        return peak_;
    }

private:
#ifdef MPEGHEADER_HEAP_HOOKS
    static void allocated(const volatile void* /*pointer*/, std::size_t size) {
        if (!measuring_)
            return;
        live_ += static_cast<std::int64_t>(size);
        peak_ = std::max(peak_.load(), live_.load());
    }
    static void freed(const volatile void* pointer) {
        if (measuring_ && pointer != nullptr && __sanitizer_get_ownership(const_cast<const void*>(pointer)))
            live_ -=
                static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
    }
#endif
    static inline std::atomic<bool> measuring_ = false;
    static inline std::atomic<std::int64_t> live_ = 0;
    static inline std::atomic<std::int64_t> peak_ = 0;
};

// The reader's buffer and the few small things beside it, and per byte of input what the lists of
// the result may take: a sync loss (16 bytes) needs a skipped byte and a frame of at least 8, and
// a vector holds up to twice its entries, three times while it grows.
constexpr std::int64_t FixedHeap =
    static_cast<std::int64_t>(mpeg::LookaheadReader::DefaultCapacity) + (64 << 10);
constexpr std::int64_t HeapPerInputByte = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (std::size_t{1} << 20))
        return -1;
    const fuzz::ScratchFile file(data, size);
    const auto fileSize = static_cast<std::int64_t>(size);
    FrameChecker frames(fileSize);
    std::optional<mpeg::StreamInfo> probed;
    std::int64_t heap = 0;
    {
        const HeapPeak peak;
        probed = mpeg::probeStream(file.name(), {.listeners = {&frames}, .records = true});
        heap = peak.bytes();
    }
    const mpeg::StreamInfo& info = *probed;
    check(heap <= FixedHeap + HeapPerInputByte * fileSize);
    check(frames.audio == info.frames && frames.losses == static_cast<std::size_t>(info.syncLossCount));
    checkFindings(info, fileSize);

    // The map covers every byte once, in file order, the walk's judgement aside.
    {
        mpeg::InputFile input(file.name());
        mpeg::FileMap map;
        mpeg::walkStream(input, fileSize, {.listeners = {&map}});
        std::int64_t next = 0;
        for (const mpeg::MapRange& range : map.ranges()) {
            check(range.offset == next && range.length > 0);
            check(range.frames >= 0 && (range.kind != mpeg::RangeKind::Audio || range.frames > 0));
            next = range.offset + range.length;
        }
        check(map.omitted() > 0 || next == fileSize);
    }

    // The first ID3v2 tags are listed, all are counted.
    const auto listedId3v2 = std::count_if(info.tags.begin(), info.tags.end(), [](const mpeg::TagInfo& tag) {
        return tag.type.starts_with("ID3v2");
    });
    check(info.tags.size() <= static_cast<std::size_t>(mpeg::MaxListedLeadingTags) + 4);
    check(info.id3v2Count >= listedId3v2 && info.id3v2Count * 10 <= fileSize);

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

    // Frames are at least as long as the shortest of their kind: header and side information or
    // bit allocation, fewest in mono without a CRC.
    const int shortest = mpeg::shortestFrameBytes(
        info.firstFrame.layer, info.firstFrame.version == mpeg::MpegVersion::Mpeg1, mpeg::MonoMode, 0, false);
    check(info.frames >= 0 && info.frames * shortest <= fileSize - first);
    check(info.crc.failed >= 0 && info.crc.failed <= info.crc.checked && info.crc.checked <= info.frames);
    check(std::accumulate(info.modeFrames.begin(), info.modeFrames.end(), std::int64_t{0}) == info.frames);
    check(info.modeFrames[static_cast<std::size_t>(info.mode)] ==
          *std::max_element(info.modeFrames.begin(), info.modeFrames.end()));
    if (info.frames > 0) {
        check(info.minBitrate > 0 && info.minBitrate <= info.averageBitrate &&
              info.averageBitrate <= info.maxBitrate);
        check(info.durations.frames > 0);
    } else {
        check(info.averageBitrate == 0 && info.durations.frames == 0);
    }

    // The audio ends where the first tag behind the first frame begins, or, in a RIFF/WAVE file,
    // where its data chunk ends; a header that this end cuts is none.
    std::int64_t audioEnd = fileSize;
    if (info.riffData) {
        const std::int64_t start = *info.riffData;
        check(start >= 8 && start <= fileSize &&
              std::string_view(reinterpret_cast<const char*>(data) + start - 8, 4) == "data");
        const std::int64_t chunkBytes = static_cast<std::int64_t>(data[start - 4]) | data[start - 3] << 8 |
                                        data[start - 2] << 16 |
                                        static_cast<std::int64_t>(data[start - 1]) << 24;
        audioEnd = std::min(fileSize, start + chunkBytes);
        check(first >= start && first < audioEnd);
    }
    for (const mpeg::TagInfo& tag : info.tags)
        if (tag.offset > first)
            audioEnd = std::min(audioEnd, tag.offset);
    std::int64_t previous = first;
    for (const mpeg::SyncLoss& loss : info.syncLosses) {
        check(loss.offset > previous && loss.skipped > 0 && loss.offset + loss.skipped <= fileSize);
        previous = loss.offset;
        const auto lost = shapeAt(data, audioEnd, loss.offset);
        check(!lost || !lost->sameStreamAs(info.firstFrame) ||
              (lost->bitrateIndex == 0) != (info.firstFrame.bitrateIndex == 0) ||
              !layer1AllocationAllowed(data, audioEnd, loss.offset, *lost) ||
              (lost->bitrateIndex == 0 && shortestFrameBytes(*lost) > shortestFrameBytes(info.firstFrame)));
        // The walk goes on at a frame of its stream, or the skip runs to the end of the audio:
        // the end of the file or of a RIFF/WAVE data chunk, or a tag behind it, whose bytes may look
        // like any header.
        const std::int64_t resumeAt = loss.offset + loss.skipped;
        const bool audioEnds =
            resumeAt == fileSize || resumeAt == audioEnd ||
            std::any_of(info.tags.begin(), info.tags.end(),
                        [resumeAt](const mpeg::TagInfo& tag) { return tag.offset == resumeAt; });
        const auto resumed = shapeAt(data, fileSize, resumeAt);
        check(audioEnds || !resumed || resumed->sameStreamAs(info.firstFrame));
    }
    return 0;
}
