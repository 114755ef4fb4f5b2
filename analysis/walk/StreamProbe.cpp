#include "analysis/walk/StreamProbe.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/LookaheadReader.h"
#include "analysis/tags/FileFormat.h"
#include "analysis/tags/Id3v2Tag.h"
#include "analysis/tags/TrailingTags.h"
#include "analysis/walk/AudioDigest.h"
#include "analysis/walk/BandwidthMeter.h"
#include "analysis/walk/DeepCheck.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/FrameRecorder.h"
#include "analysis/walk/MusicCrc.h"
#include "analysis/walk/StreamSummary.h"
#include "analysis/walk/StreamWalker.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace mpeg {

namespace {

// How far a stop request may wait while the reader reads through a long tag.
constexpr std::int64_t AdvancePiece = std::int64_t{64} << 10;

// Tells every listener of a walk, in the order they were added.
class Listeners final : public WalkListener {
public:
    void add(WalkListener* listener) {
        if (listener != nullptr && count_ < listeners_.size())
            listeners_[count_++] = listener;
    }

    void range(const WalkRange& range) override {
        for (std::size_t i = 0; i < count_; ++i)
            listeners_[i]->range(range);
    }
    void frame(const WalkedFrame& frame) override {
        for (std::size_t i = 0; i < count_; ++i)
            listeners_[i]->frame(frame);
    }
    void syncLoss(const SyncLoss& loss) override {
        for (std::size_t i = 0; i < count_; ++i)
            listeners_[i]->syncLoss(loss);
    }
    void progress(std::int64_t offset, std::int64_t end) override {
        for (std::size_t i = 0; i < count_; ++i)
            listeners_[i]->progress(offset, end);
    }
    void end(std::int64_t audioEnd) override {
        for (std::size_t i = 0; i < count_; ++i)
            listeners_[i]->end(audioEnd);
    }

private:
    std::array<WalkListener*, 10> listeners_{};
    std::size_t count_ = 0;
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
    if (size > 0) {
        const ReadAt readAt = [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
            return file.readAt(offset, destination, count);
        };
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
}

} // namespace

StreamInfo walkStream(InputFile& file, std::int64_t size, const std::stop_token& stop,
                      const WalkRequest& request) {
    StreamInfo info;
    info.fileSize = size;
    StreamSummary summary(info);
    // The deep check hears of each frame before the recorder, which puts its verdict into the
    // frame's record.
    // With the look inside, the requantised spectra go to the bandwidth meter, which takes its
    // figures at the end of the walk.
    std::optional<BandwidthMeter> bandwidth;
    std::optional<DeepCheck> deep;
    if (request.deep) {
        bandwidth.emplace(info);
        deep.emplace(info, &*bandwidth, BandwidthMeter::Stride);
    }
    std::optional<FrameRecorder> recorder;
    if (request.reservoir || request.frames != nullptr)
        recorder.emplace(request.frames, info, deep ? &*deep : nullptr);
    Listeners listeners;
    listeners.add(&summary);
    listeners.add(deep ? &*deep : nullptr);
    listeners.add(bandwidth ? &*bandwidth : nullptr);
    listeners.add(recorder ? &*recorder : nullptr);
    listeners.add(request.map);
    std::optional<MusicCrc> musicCrc;
    if (request.musicCrc)
        musicCrc.emplace(info, file);
    listeners.add(musicCrc ? &*musicCrc : nullptr);
    std::optional<AudioDigest> digest;
    if (request.digest)
        digest.emplace(info, file);
    listeners.add(digest ? &*digest : nullptr);
    listeners.add(request.listener);
    try {
        walkFile(file, size, stop, info, listeners);
    } catch (const ReadAbandoned&) {
        // stopped while a pipe kept the walk waiting
    }
    return info;
}

StreamInfo probeStream(InputFile& file, std::int64_t size, const std::stop_token& stop,
                       StreamObserver* observer) {
    return walkStream(file, size, stop, {observer, true, nullptr, false, nullptr});
}

StreamInfo probeStream(const std::string& fileName, const std::stop_token& stop, StreamObserver* observer) {
    // A pipe whose writer has sent nothing yet is waited for only until a stop request.
    WaitForData waitForData;
    if (stop.stop_possible())
        waitForData = [&stop] {
            return !stop.stop_requested();
        };
    InputFile file(fileName, std::move(waitForData));
    // Pipes and devices have no size: their end is where their data ends.
    StreamInfo info = probeStream(file, file.knownSize().value_or(0), stop, observer);
    file.close();
    return info;
}

} // namespace mpeg
