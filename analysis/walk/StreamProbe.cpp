#include "analysis/walk/StreamProbe.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/LookaheadReader.h"
#include "analysis/tags/FileFormat.h"
#include "analysis/tags/Id3v2Tag.h"
#include "analysis/tags/TagSearch.h"
#include "analysis/tags/TrailingTags.h"
#include "analysis/walk/AudioDigest.h"
#include "analysis/walk/BandwidthMeter.h"
#include "analysis/walk/DeepCheck.h"
#include "analysis/walk/FrameRecorder.h"
#include "analysis/walk/MusicCrc.h"
#include "analysis/walk/StreamSummary.h"
#include "analysis/walk/StreamWalker.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace mpeg {

namespace {

// How far a stop request may wait while the reader reads through a long tag.
constexpr std::int64_t AdvancePiece = std::int64_t{64} << 10;

// Tells every listener of a walk what the walker finds, with the two steps that hear of it first:
// the deep look, whose verdict each frame then carries, and the recorder, whose records come as
// WalkListener.h orders them. The listeners hear the same events in the same order, whatever
// order they were added in.
class Listeners final : public WalkListener {
public:
    explicit Listeners(std::vector<WalkListener*> listeners)
        : listeners_(std::move(listeners)) {}

    // The steps, when asked for; the recorder hands its records to these listeners.
    void setSteps(DeepCheck* deep, FrameRecorder* recorder) {
        deep_ = deep;
        recorder_ = recorder;
    }

    void range(const WalkRange& range) override {
        if (recorder_ != nullptr)
            recorder_->range(range);
        for (WalkListener* listener : listeners_)
            listener->range(range);
    }
    void frame(const WalkedFrame& walked) override {
        if (deep_ == nullptr) {
            tell(walked);
            return;
        }
        WalkedFrame judged = walked;
        deep_->judge(judged);
        tell(judged);
    }
    void record(const FrameRecord& record) override {
        for (WalkListener* listener : listeners_)
            listener->record(record);
    }
    void syncLoss(const SyncLoss& loss) override {
        if (deep_ != nullptr)
            deep_->syncLoss(loss);
        if (recorder_ != nullptr)
            recorder_->syncLoss(loss);
        for (WalkListener* listener : listeners_)
            listener->syncLoss(loss);
    }
    void progress(std::int64_t offset, std::int64_t end) override {
        for (WalkListener* listener : listeners_)
            listener->progress(offset, end);
    }
    void end(std::int64_t audioEnd) override {
        if (recorder_ != nullptr)
            recorder_->end();
        for (WalkListener* listener : listeners_)
            listener->end(audioEnd);
    }

private:
    void tell(const WalkedFrame& frame) {
        for (WalkListener* listener : listeners_)
            listener->frame(frame);
        if (recorder_ != nullptr)
            recorder_->frame(frame);
    }

    std::vector<WalkListener*> listeners_;
    DeepCheck* deep_ = nullptr;
    FrameRecorder* recorder_ = nullptr;
};

RangeKind tagKind(const std::string& type) {
    if (type.starts_with("ID3v2"))
        return RangeKind::Id3v2;
    if (type.starts_with("ID3v1"))
        return RangeKind::Id3v1;
    if (type.starts_with("APE"))
        return RangeKind::Ape;
    return RangeKind::Lyrics3;
}

void tellTag(WalkListener& listener, const TagInfo& tag) {
    WalkRange range;
    range.kind = tagKind(tag.type);
    range.offset = tag.offset;
    range.length = tag.size;
    range.name = tag.type;
    listener.range(range);
}

void tellRange(WalkListener& listener, RangeKind kind, std::int64_t from, std::int64_t to, std::string name) {
    if (to <= from)
        return;
    WalkRange range;
    range.kind = kind;
    range.offset = from;
    range.length = to - from;
    range.name = std::move(name);
    listener.range(range);
}

// Moves the reader's position to `offset`, reading through what lies between in pieces so that a
// stop request is heard within one piece. Returns false when stopped.
bool advanceTo(LookaheadReader& reader, std::int64_t offset, const std::stop_token& stop) {
    while (reader.position() < offset) {
        if (stop.stop_requested())
            return false;
        reader.advanceTo(std::min(offset, reader.position() + AdvancePiece));
    }
    return true;
}

// The ID3v2 tags at the start, one after another; returns where the first thing that is not one
// begins. A header whose size passes the end of the file does not start a tag, as at the end of
// the file: its bytes are searched for frames like any others.
std::int64_t readLeadingTags(LookaheadReader& reader, std::int64_t fileEnd, StreamInfo& info,
                             WalkListener& listener, const std::stop_token& stop) {
    std::int64_t offset = 0;
    while (!stop.stop_requested()) {
        const auto header = parseId3v2Header(reader.peek(offset, Id3v2HeaderSize));
        if (!header)
            break;
        if (header->totalSize > fileEnd - offset) {
            info.id3v2PastEnd = offset;
            break;
        }
        tellTag(listener, {header->type(), offset, header->totalSize});
        offset += header->totalSize;
        if (!advanceTo(reader, offset, stop))
            break;
    }
    return offset;
}

// A file of another format, or MPEG audio wrapped in RIFF/WAVE, by its first bytes or those after
// the ID3v2 tags.
FileFormat recognize(const ReadAt& readAt, std::int64_t size, std::int64_t audioStart) {
    FileFormat format = recognizeFormat(readAt, size);
    if (!format.other && !format.dataStart && audioStart > 0)
        format = recognizeFormat(readAt, size, audioStart);
    return format;
}

// The tags that the junk before the first frame, at the first break and after the last frame
// holds, for the check's words.
// Reads those bytes once more, a piece at a time: only files with junk pay for it.
void findTagsInJunk(const ReadAt& readAt, StreamInfo& info) {
    if (info.firstFrameOffset && info.skippedBeforeFirstFrame > 0 && !info.leadingPadding)
        info.leadingJunkTag = findTagIn(readAt, *info.firstFrameOffset - info.skippedBeforeFirstFrame,
                                        info.skippedBeforeFirstFrame);
    if (info.chainBreaks.first && info.firstBreakSkipped > 0)
        info.firstBreakTag = findTagIn(readAt, *info.chainBreaks.first, info.firstBreakSkipped);
    if (info.trailingJunk > 0 && info.trailingJunkOffset && !info.trailingPadding)
        info.trailingJunkTag = findTagIn(readAt, *info.trailingJunkOffset, info.trailingJunk);
}

// What lies after the audio: the trailing tags, or the RIFF chunks after the data chunk.
struct After {
    std::vector<TagInfo> tags;
    std::optional<std::int64_t> riffTail;
};

void walkFile(InputFile& file, std::int64_t size, const std::stop_token& stop, StreamInfo& info,
              Listeners& listeners) {
    LookaheadReader reader(file);
    if (size > 0)
        reader.setLimit(size);
    std::int64_t audioStart = readLeadingTags(reader, reader.dataEnd(), info, listeners, stop);
    After after;
    const ReadAt readAt = [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        return file.readAt(offset, destination, count);
    };
    if (size > 0) {
        const FileFormat format = recognize(readAt, size, audioStart);
        if (format.other) {
            info.otherFormat = format.other;
            tellRange(listeners, RangeKind::OtherFormat, std::min(audioStart, size), size, *format.other);
            listeners.end(size);
            return;
        }
        if (format.dataStart) {
            // The RIFF chunks around the data are no junk, and hold no tags of the kinds at the end.
            info.riffData = format.dataStart;
            tellRange(listeners, RangeKind::Riff, audioStart, *format.dataStart,
                      "RIFF/WAVE chunks before the data");
            audioStart = *format.dataStart;
            reader.setLimit(format.dataEnd);
            after.riffTail = format.dataEnd;
        } else {
            TrailingTags trailing = findTrailingTags(readAt, size, std::min(audioStart, size));
            reader.setLimit(trailing.audioEnd);
            after.tags = std::move(trailing.tags);
        }
    }
    StreamWalker walker(reader, audioStart, stop, listeners);
    walker.walk();
    info.rejectedSyncs = walker.rejectedSyncs();
    if (stop.stop_requested())
        return;
    // The walk went to the end of the audio, and found it sooner than the file's size said.
    if (reader.endedBeforeLimit())
        throw IoError(IoError::ReadPastEnd);
    const std::int64_t audioEnd = reader.dataEnd();
    for (const TagInfo& tag : after.tags)
        tellTag(listeners, tag);
    if (after.riffTail)
        tellRange(listeners, RangeKind::Riff, *after.riffTail, size, "RIFF/WAVE chunks after the data");
    listeners.end(audioEnd);
    // A pipe (no size known) is read once: its junk is not read again.
    if (size > 0)
        findTagsInJunk(readAt, info);
}

} // namespace

StreamInfo walkStream(InputFile& file, std::int64_t size, const WalkOptions& options) {
    StreamInfo info;
    info.fileSize = size;
    StreamSummary summary(info);
    std::vector<WalkListener*> heard{&summary};
    // With the look inside, the frames' requantised spectra measure the audio's bandwidth.
    std::optional<BandwidthMeter> bandwidth;
    if (options.deep)
        heard.push_back(&bandwidth.emplace(info));
    std::optional<MusicCrc> musicCrc;
    if (options.check)
        heard.push_back(&musicCrc.emplace(info, file));
    std::optional<AudioDigest> digest;
    if (options.digest)
        heard.push_back(&digest.emplace(info, file));
    for (WalkListener* listener : options.listeners)
        if (listener != nullptr)
            heard.push_back(listener);
    Listeners listeners(std::move(heard));
    std::optional<DeepCheck> deep;
    if (options.deep)
        // Each frame's coded bandwidth is for its record; the check alone needs the sample.
        deep.emplace(info, options.spectra ? 1 : BandwidthMeter::Stride, options.records || options.spectra,
                     options.spectra ? DeepCheck::PictureSample : BandwidthMeter::SampledFrames);
    std::optional<FrameRecorder> recorder;
    if (options.records || options.reservoir || options.check)
        recorder.emplace(info, options.records ? &listeners : nullptr);
    listeners.setSteps(deep ? &*deep : nullptr, recorder ? &*recorder : nullptr);
    try {
        walkFile(file, size, options.stop, info, listeners);
    } catch (const ReadAbandoned&) {
        // stopped while a pipe kept the walk waiting
    }
    return info;
}

StreamInfo probeStream(InputFile& file, std::int64_t size, WalkOptions options) {
    options.reservoir = true;
    return walkStream(file, size, options);
}

StreamInfo probeStream(const std::string& fileName, const WalkOptions& options) {
    const std::stop_token stop = options.stop;
    // A pipe whose writer has sent nothing yet is waited for only until a stop request.
    WaitForData waitForData;
    if (stop.stop_possible())
        waitForData = [&stop] {
            return !stop.stop_requested();
        };
    InputFile file(fileName, std::move(waitForData));
    // Pipes and devices have no size: their end is where their data ends.
    StreamInfo info = probeStream(file, file.knownSize().value_or(0), options);
    file.close();
    return info;
}

} // namespace mpeg
