#include "analysis/StreamProbe.h"

#include "analysis/BitReservoir.h"
#include "analysis/FileFormat.h"
#include "analysis/FrameCrc.h"
#include "analysis/Id3v2Tag.h"
#include "analysis/InfoFrame.h"
#include "analysis/InputFile.h"
#include "analysis/Layer3SideInfo.h"
#include "analysis/LookaheadReader.h"
#include "analysis/StreamObserver.h"
#include "analysis/TrailingTags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace mpeg {

namespace {

// A header counts as the first frame of a stream only when this many frames follow it in a row,
// each where the one before says it ends, all with its version, layer and sampling rate and its
// StreamBits. Four bytes of junk pass the header checks about once in 2000 tries; three more in
// the right places make a false start practically impossible, also in junk made of nothing but
// header-like words. A chain that ends at the end of the audio before that confirms too (see
// endConfirms): a file may hold just a frame or two.
constexpr int ConfirmingFrames = 3;

// How often the walk looks at the stop token: every so many frames, and every search piece.
constexpr std::int64_t FramesPerStopCheck = 4096;
constexpr std::size_t SearchPiece = std::size_t{64} << 10;

// The reader must hand out a candidate found at the end of a search piece and the frames that
// confirm it, each as long as the longest frame (a free-format one measures its length by
// looking that far for the next header).
static_assert(SearchPiece + (ConfirmingFrames + 1) * static_cast<std::size_t>(LongestFrameBytes) +
                  HeaderSize <=
              LookaheadReader::DefaultCapacity / 4);

constexpr int paddingBytes(const FrameShape& shape) {
    return mpeg::paddingBytes(shape.layer, shape.padding);
}

// The header bits that an encoder sets once for a whole stream, beyond version, layer and
// sampling rate: whether frames carry a CRC, copyright, original/copy and emphasis.
constexpr std::uint32_t StreamBits =
    maskOf(field::Protection) | maskOf(field::Copyright) | maskOf(field::Original) | maskOf(field::Emphasis);

// The header bits that change from frame to frame of a constant-bitrate stream: the padding, the
// private bit and the mode extension (joint stereo switches its tools per frame).
constexpr std::uint32_t ChangingBits =
    maskOf(field::Padding) | maskOf(field::Private) | maskOf(field::ModeExtension);

// The bytes from a Layer I frame's header to the end of its bit allocation: header, CRC and 4 bits
// per subband and channel (fewer in joint stereo), a whole number of bytes.
std::size_t layer1AllocationEnd(const FrameShape& shape) {
    const int bits = allocationBits(1, shape.version == MpegVersion::Mpeg1, shape.mode, shape.modeExtension);
    return HeaderSize + (shape.crc ? 2 : 0) + static_cast<std::size_t>(bits / 8);
}

// Layer I codes each subband's bit allocation in 4 bits, of which 1111 is forbidden: a frame whose
// allocation holds it cannot be decoded. (16-bit PCM near silence, FF FF 00 00 ..., reads as
// Layer I headers every few bytes, and their allocations hold it.) `frame` holds the frame's
// first bytes, up to the end of its allocation where the data reach that far.
bool layer1AllocationAllowed(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    constexpr std::uint8_t Forbidden = 0xF;
    const std::size_t start = HeaderSize + (shape.crc ? 2 : 0);
    return std::none_of(
        frame.begin() + static_cast<std::ptrdiff_t>(std::min(start, frame.size())), frame.end(),
        [](std::uint8_t byte) { return byte >> 4 == Forbidden || (byte & 0xF) == Forbidden; });
}

// One pass over the frames between the leading and the trailing tags.
class StreamWalker {
public:
    StreamWalker(LookaheadReader& reader, std::int64_t audioStart, const std::stop_token& stop,
                 StreamObserver* observer)
        : reader_(reader)
        , audioStart_(audioStart)
        , stop_(stop)
        , observer_(observer) {}

    void walk(StreamInfo& info);

private:
    // A frame that begins at some offset; length 0 when none does.
    struct Frame {
        FrameShape shape;
        int length = 0;
        std::uint32_t word = 0; // the header
    };

    Frame frameAt(std::int64_t offset, const FrameShape* stream);
    int freeFormatLength(std::int64_t offset, const FrameShape& shape);
    bool confirmed(std::int64_t offset, const Frame& frame);
    bool endConfirms(std::int64_t offset, const FrameShape& shape, int followers, std::int64_t next);
    bool carriesCheckedInfoTag(std::int64_t offset, const Frame& frame);
    std::optional<std::int64_t> findConfirmedFrame(std::int64_t from, const FrameShape* stream,
                                                   std::int64_t until = LookaheadReader::NoLimit,
                                                   Occurrences* rejected = nullptr);
    bool complete(std::int64_t offset, int length);
    bool takeInfoFrame(std::int64_t offset, const Frame& frame, StreamInfo& info);
    void count(std::int64_t offset, const Frame& frame, StreamInfo& info);
    std::int64_t endOfChain(std::int64_t offset, const FrameShape& stream);
    std::optional<std::int64_t> resume(std::int64_t offset, const FrameShape& stream, StreamInfo& info);
    FrameRecord recordOf(std::int64_t offset, const Frame& frame, int bitrate, CrcState crc) const;
    void passOn(FrameRecord& record, std::int64_t offset, const Frame& frame, StreamInfo& info);
    void flushPending();
    void finish(StreamInfo& info, int firstLength);
    int streamMode(const StreamInfo& info) const;

    LookaheadReader& reader_;
    std::int64_t audioStart_;
    const std::stop_token& stop_;
    StreamObserver* observer_;

    // The unpadded length of the stream's free-format frames, once measured.
    int freeFormatBase_ = 0;
    // The last header decoded, and the shortest frame of its kind: most frames repeat the one
    // before.
    std::uint32_t lastWord_ = 0;
    std::optional<FrameShape> lastShape_;
    int lastShortest_ = 0;

    std::int64_t bitrateSum_ = 0; // kbit/s, over the audio frames
    int firstBitrateIndex_ = -1;
    bool mixedBitrates_ = false;
    int firstAudioMode_ = 0;

    // Frames handed to the observer, and the Layer III frame whose unused bytes wait for the next
    // frame's main_data_begin.
    std::int64_t records_ = 0;
    std::optional<FrameRecord> pending_;
    BitReservoir reservoir_;
};

// The frame at `offset`, when its header is valid and fits `stream` (the same version, layer and
// sampling rate, and free format when the stream is); any valid frame when there is no stream.
StreamWalker::Frame StreamWalker::frameAt(std::int64_t offset, const FrameShape* stream) {
    const auto bytes = reader_.peek(offset, HeaderSize);
    if (bytes.size() < HeaderSize)
        return {};
    const std::uint32_t word = headerWord(bytes.data());
    if (word != lastWord_ || !lastShape_) {
        lastWord_ = word;
        lastShape_ = frameShapeOf(word);
        lastShortest_ = lastShape_ ? shortestFrameBytes(*lastShape_) : 0;
    }
    if (!lastShape_)
        return {};
    const FrameShape& shape = *lastShape_;
    if (stream != nullptr &&
        (!shape.sameStreamAs(*stream) || (shape.bitrateIndex == 0) != (stream->bitrateIndex == 0)))
        return {};
    if (shape.layer == 1 && !layer1AllocationAllowed(reader_.peek(offset, layer1AllocationEnd(shape)), shape))
        return {};
    if (shape.bitrateIndex != 0)
        return {shape, shape.length, word};
    if (freeFormatBase_ != 0)
        return {shape, freeFormatBase_ >= lastShortest_ ? freeFormatBase_ + paddingBytes(shape) : 0, word};
    return {shape, freeFormatLength(offset, shape), word};
}

// A free-format frame runs to the next header of its kind. All frames of a stream have the one
// bitrate, so the distance is measured once; every later frame is that plus its padding. The
// unpadded part is a whole number of slots (4 bytes in Layer I), at least as long as the
// shortest frame of the kind (every frame of the stream is that long, and only some are padded)
// and, padding included, at most as long as the longest.
int StreamWalker::freeFormatLength(std::int64_t offset, const FrameShape& shape) {
    const int padding = paddingBytes(shape);
    const std::size_t slot = shape.layer == 1 ? 4 : 1;
    const auto bytes =
        reader_.peek(offset, static_cast<std::size_t>(longestFreeFormatFrameBytes(shape)) + HeaderSize);
    for (auto distance =
             static_cast<std::size_t>(shortestFrameBytes(shape)) + static_cast<std::size_t>(padding);
         distance + HeaderSize <= bytes.size(); ++distance) {
        if (bytes[distance] != 0xFF || (distance - static_cast<std::size_t>(padding)) % slot != 0)
            continue;
        const auto next = frameShapeOf(headerWord(bytes.data() + distance));
        if (next && next->bitrateIndex == 0 && next->sameStreamAs(shape))
            return static_cast<int>(distance);
    }
    return 0;
}

// Whether the frames after the one at `offset` confirm it (see ConfirmingFrames). Leaves the
// free-format length measured for it when they do.
bool StreamWalker::confirmed(std::int64_t offset, const Frame& frame) {
    freeFormatBase_ = frame.shape.bitrateIndex == 0 ? frame.length - paddingBytes(frame.shape) : 0;
    std::int64_t next = offset + frame.length;
    bool repeated = true; // every follower repeats the candidate's header but for ChangingBits
    for (int i = 0; i < ConfirmingFrames; ++i) {
        // The chain runs into the end of the data (a file that shrank ends sooner than its size
        // said).
        if (next >= reader_.dataEnd() || reader_.peek(next, 1).empty())
            return repeated && endConfirms(offset, frame.shape, i, next);
        const Frame following = frameAt(next, &frame.shape);
        const std::uint32_t differing = following.word ^ frame.word;
        if (following.length == 0 || (differing & StreamBits) != 0)
            return false;
        repeated = repeated && (differing & ~ChangingBits) == 0;
        next += following.length;
    }
    return true;
}

// Whether a chain of `followers` frames after the candidate at `offset`, the next of which would
// begin at `next`, confirms the candidate where the audio ends. The chain is short, so each of
// its headers must repeat the candidate's (confirmed() sees to that): header-like junk passes the
// checks of one header often enough that a frame or two of it come together now and then, but
// hardly ever with the same bitrate, mode and flags. After a frame that fits, the last may be cut
// short; a frame alone must be all the audio, from its start to its end. Free-format frames need
// more: the first follower's header is the one that the length search found, which says nothing
// about the length, so only a frame after it does; and a frame cut short may have any length, so
// the frames must be whole.
bool StreamWalker::endConfirms(std::int64_t offset, const FrameShape& shape, int followers,
                               std::int64_t next) {
    const bool endsThere = next == reader_.dataEnd();
    if (shape.bitrateIndex == 0)
        return followers >= 2 && endsThere;
    return followers > 0 || (endsThere && offset == audioStart_);
}

// A first frame whose own Xing/Info tag checks out (its LAME tag's CRC matches the frame's bytes)
// is the encoder's and needs no followers: a stream cut short right after it is still that
// stream.
bool StreamWalker::carriesCheckedInfoTag(std::int64_t offset, const Frame& frame) {
    if (frame.shape.layer != 3 || !complete(offset, frame.length))
        return false;
    const InfoFrameTags tags =
        parseInfoFrame(reader_.peek(offset, static_cast<std::size_t>(frame.length)), frame.shape);
    return tags.info && tags.encoder && tags.encoder->tagCrcOk;
}

// The first offset from `from` on where a frame begins that the frames after it confirm, and
// that fits `stream` when one is given.
std::optional<std::int64_t> StreamWalker::findConfirmedFrame(std::int64_t from, const FrameShape* stream,
                                                             std::int64_t until, Occurrences* rejected) {
    std::int64_t offset = from;
    while (!stop_.stop_requested() && offset < until) {
        if (observer_ != nullptr)
            observer_->progress(offset, reader_.dataEnd());
        reader_.advanceTo(offset);
        const auto piece = reader_.peek(offset, SearchPiece);
        if (piece.size() < HeaderSize)
            return std::nullopt;
        // Candidates: a byte 0xFF followed by three more set sync bits.
        const std::uint8_t* const begin = piece.data();
        const std::uint8_t* const last = begin + piece.size() - HeaderSize;
        const std::uint8_t* candidate = begin;
        for (;; ++candidate) {
            const std::size_t left = static_cast<std::size_t>(last - candidate) + 1;
            candidate = candidate <= last
                            ? static_cast<const std::uint8_t*>(std::memchr(candidate, 0xFF, left))
                            : nullptr;
            if (candidate == nullptr || (candidate[1] & 0xE0) == 0xE0)
                break;
        }
        if (candidate == nullptr) {
            offset += static_cast<std::int64_t>(piece.size() - HeaderSize + 1);
            continue;
        }
        offset += candidate - begin;
        if (offset >= until)
            break;
        // A candidate stream measures its own free-format length.
        freeFormatBase_ = 0;
        if (const Frame frame = frameAt(offset, stream); frame.length != 0) {
            if (confirmed(offset, frame) || (stream == nullptr && carriesCheckedInfoTag(offset, frame)))
                return offset;
            if (rejected != nullptr)
                rejected->add(offset);
        }
        ++offset;
    }
    return std::nullopt;
}

// Whether all `length` bytes of the frame at `offset` are there.
bool StreamWalker::complete(std::int64_t offset, int length) {
    return reader_.peek(offset + length - 1, 1).size() == 1;
}

void StreamWalker::walk(StreamInfo& info) {
    const auto first =
        findConfirmedFrame(audioStart_, nullptr, LookaheadReader::NoLimit, &info.rejectedSyncs);
    if (!first)
        return;
    info.firstFrameOffset = *first;
    info.skippedBeforeFirstFrame = *first - audioStart_;
    const Frame firstFrame = frameAt(*first, nullptr);
    const FrameShape stream = firstFrame.shape;
    info.firstFrame = stream;

    std::int64_t offset = *first;
    if (takeInfoFrame(offset, firstFrame, info))
        offset += firstFrame.length;

    std::int64_t untilStopCheck = FramesPerStopCheck;
    while (offset < reader_.dataEnd()) {
        if (--untilStopCheck == 0) {
            untilStopCheck = FramesPerStopCheck;
            if (stop_.stop_requested())
                break;
            if (observer_ != nullptr)
                observer_->progress(offset, reader_.dataEnd());
        }
        reader_.advanceTo(offset);
        if (const Frame frame = frameAt(offset, &stream); frame.length != 0) {
            if (!complete(offset, frame.length)) {
                info.truncatedLastFrame = true;
                info.truncatedFrameOffset = offset;
                break;
            }
            count(offset, frame, info);
            offset += frame.length;
            continue;
        }
        if (reader_.peek(offset, 1).empty())
            break;
        const auto next = resume(offset, stream, info);
        if (!next)
            break;
        offset = *next;
    }
    flushPending();
    if (observer_ != nullptr && info.truncatedFrameOffset)
        observer_->truncatedFrame(*info.truncatedFrameOffset);
    finish(info, firstFrame.length);
}

// A first frame that holds a Xing/Info or VBRI tag is the info frame: no audio, not counted.
bool StreamWalker::takeInfoFrame(std::int64_t offset, const Frame& frame, StreamInfo& info) {
    if (!complete(offset, frame.length))
        return false;
    const auto bytes = reader_.peek(offset, static_cast<std::size_t>(frame.length));
    InfoFrameTags tags = parseInfoFrame(bytes, frame.shape);
    if (!tags.info)
        return false;
    info.info = std::move(tags.info);
    info.encoder = std::move(tags.encoder);
    info.framesEnd = offset + frame.length;
    if (observer_ != nullptr) {
        const std::optional<bool> crc = layer3CrcMatches(bytes, frame.shape);
        FrameRecord record = recordOf(offset, frame,
                                      frame.shape.bitrate != 0 ? frame.shape.bitrate
                                                               : bitrateOfLength(frame.shape, frame.length),
                                      !crc   ? CrcState::None
                                      : *crc ? CrcState::Ok
                                             : CrcState::Failed);
        record.info = true;
        // Its main data holds the tags, no audio: no frame after it may take from it.
        if (const auto side = parseLayer3SideInfo(bytes, frame.shape)) {
            record.layer3 = true;
            record.mainDataBegin = side->mainDataBegin;
            record.mainDataBytes = side->mainDataBytes();
            record.unusedBytes = layer3MainDataSpace(frame.shape, frame.length);
        }
        observer_->frame(record);
    }
    ++records_;
    return true;
}

// Where the chain of whole frames of `stream` that begins at `offset` ends.
std::int64_t StreamWalker::endOfChain(std::int64_t offset, const FrameShape& stream) {
    for (std::int64_t frames = 1;; ++frames) {
        if (frames % FramesPerStopCheck == 0 && stop_.stop_requested())
            return offset;
        reader_.advanceTo(offset);
        const Frame frame = frameAt(offset, &stream);
        if (frame.length == 0 || !complete(offset, frame.length))
            return offset;
        offset += frame.length;
    }
}

// The chain broke at `offset`: finds where the stream goes on, and notes the sync loss. Where
// confirmed frames of another version, layer or sampling rate come first, another stream was
// appended; the walk skips it and looks for its own stream after it. Nothing when the stream does
// not go on, or a stop request came.
std::optional<std::int64_t> StreamWalker::resume(std::int64_t offset, const FrameShape& stream,
                                                 StreamInfo& info) {
    SyncLoss loss{offset, 0};
    std::optional<std::int64_t> next;
    for (std::int64_t from = offset; !next;) {
        const auto found = findConfirmedFrame(from, nullptr);
        if (!found)
            break;
        from = *found + 1;
        if (*found > offset && frameAt(*found, &stream).length != 0) {
            next = found;
        } else if (const FrameShape other = frameAt(*found, nullptr).shape; !other.sameStreamAs(stream)) {
            info.streamChanges.add(*found);
            loss.streamChange = loss.streamChange || *found == offset;
            from = endOfChain(*found, other);
        }
    }
    if (stop_.stop_requested())
        return std::nullopt;
    loss.skipped = next.value_or(reader_.dataEnd()) - offset;
    info.syncLosses.push_back(loss);
    if (observer_ != nullptr)
        observer_->syncLoss(loss);
    return next;
}

FrameRecord StreamWalker::recordOf(std::int64_t offset, const Frame& frame, int bitrate, CrcState crc) const {
    FrameRecord record;
    record.number = records_;
    record.offset = offset;
    record.length = frame.length;
    record.bitrate = bitrate;
    record.mode = frame.shape.mode;
    record.padding = frame.shape.padding;
    record.crc = crc;
    return record;
}

void StreamWalker::count(std::int64_t offset, const Frame& frame, StreamInfo& info) {
    if (++info.frames == 1)
        firstAudioMode_ = frame.shape.mode;
    info.framesEnd = offset + frame.length;
    ++info.modeFrames[static_cast<std::size_t>(frame.shape.mode & 3)];
    const int bitrate =
        frame.shape.bitrate != 0 ? frame.shape.bitrate : bitrateOfLength(frame.shape, frame.length);
    bitrateSum_ += bitrate;
    info.minBitrate = info.frames == 1 ? bitrate : std::min(info.minBitrate, bitrate);
    info.maxBitrate = std::max(info.maxBitrate, bitrate);
    if (firstBitrateIndex_ < 0)
        firstBitrateIndex_ = frame.shape.bitrateIndex;
    else if (frame.shape.bitrateIndex != firstBitrateIndex_)
        mixedBitrates_ = true;

    // The CRC covers the side information, which the frame holds whole (frameShapeOf and the
    // free-format length see to that); the check never reads into the next frame.
    CrcState crc = CrcState::None;
    if (frame.shape.crc && frame.shape.layer == 3) {
        const auto covered = std::min(static_cast<std::size_t>(HeaderSize + 2 + sideInfoSize(frame.shape)),
                                      static_cast<std::size_t>(frame.length));
        if (const auto matches = layer3CrcMatches(reader_.peek(offset, covered), frame.shape)) {
            ++info.crc.checked;
            crc = *matches ? CrcState::Ok : CrcState::Failed;
            if (!*matches) {
                ++info.crc.failed;
                info.crcFailures.add(offset);
            }
        }
    }
    FrameRecord record = recordOf(offset, frame, bitrate, crc);
    passOn(record, offset, frame, info);
}

// Follows the bit reservoir through a Layer III frame, and hands the frame to the observer: at
// once in Layers I and II, one frame late in Layer III (see StreamObserver).
void StreamWalker::passOn(FrameRecord& record, std::int64_t offset, const Frame& frame, StreamInfo& info) {
    const auto side =
        frame.shape.layer == 3
            ? parseLayer3SideInfo(
                  reader_.peek(offset, HeaderSize + 2 + static_cast<std::size_t>(sideInfoSize(frame.shape))),
                  frame.shape)
            : std::nullopt;
    if (!side) {
        flushPending();
        if (observer_ != nullptr)
            observer_->frame(record);
        ++records_;
        return;
    }
    const BitReservoir::Step step =
        reservoir_.add(*side, layer3MainDataSpace(frame.shape, frame.length), layer3MaxReach(frame.shape));
    if (step.underflow)
        info.reservoirUnderflows.add(offset);
    if (pending_) {
        pending_->unusedBytes = step.previousUnused;
        if (observer_ != nullptr)
            observer_->frame(*pending_);
        pending_.reset();
    }
    record.layer3 = true;
    record.mainDataBegin = side->mainDataBegin;
    record.mainDataBytes = side->mainDataBytes();
    record.reservoir = step.reservoir;
    pending_ = record;
    ++records_;
}

// The last Layer III frame of a stretch: nothing after it takes from its main data.
void StreamWalker::flushPending() {
    if (!pending_)
        return;
    pending_->unusedBytes = reservoir_.lastUnused();
    if (observer_ != nullptr)
        observer_->frame(*pending_);
    pending_.reset();
}

void StreamWalker::finish(StreamInfo& info, int firstLength) {
    const FrameShape& stream = info.firstFrame;
    info.bitrateMode = stream.bitrateIndex == 0 ? BitrateMode::FreeFormat
                       : mixedBitrates_         ? BitrateMode::Vbr
                                                : BitrateMode::Cbr;
    info.mode = streamMode(info);
    info.samples = info.frames * stream.samplesPerFrame;
    const auto seconds = [&stream](std::int64_t samples) {
        return static_cast<double>(samples) / static_cast<double>(stream.samplingRate);
    };
    Durations& durations = info.durations;
    if (info.info && info.info->frames)
        durations.infoTag = seconds(static_cast<std::int64_t>(*info.info->frames) * stream.samplesPerFrame);
    // A stream cut shorter than the encoder's delay and padding has nothing left to play.
    if (info.encoder)
        durations.gapless = seconds(std::max<std::int64_t>(
            info.samples - info.encoder->encoderDelay - info.encoder->encoderPadding, 0));
    // What a player shows that reads the first header and the file's size: the bytes from the first
    // frame on at the first frame's bitrate.
    const int firstBitrate = stream.bitrate != 0 ? stream.bitrate : bitrateOfLength(stream, firstLength);
    if (info.fileSize > 0 && firstBitrate > 0)
        durations.sizeEstimate =
            static_cast<double>(info.fileSize - *info.firstFrameOffset) * 8.0 / (firstBitrate * 1000.0);
    if (info.frames == 0)
        return;
    info.durationSeconds = seconds(info.samples);
    durations.frames = info.durationSeconds;
    // The mean of the frames' bitrates, not bytes over time: a short stream of padded frames
    // would come out above its highest bitrate, of unpadded ones below its lowest.
    info.averageBitrate =
        static_cast<int>(std::lround(static_cast<double>(bitrateSum_) / static_cast<double>(info.frames)));
}

// The mode of most audio frames; among modes as frequent, the first audio frame's.
int StreamWalker::streamMode(const StreamInfo& info) const {
    if (info.frames == 0)
        return info.firstFrame.mode;
    int mode = firstAudioMode_;
    for (std::size_t other = 0; other < info.modeFrames.size(); ++other)
        if (info.modeFrames[other] > info.modeFrames[static_cast<std::size_t>(mode)])
            mode = static_cast<int>(other);
    return mode;
}

// Moves the reader's position to `offset`, reading through what lies between in pieces so that a
// stop request is heard within one piece. Returns false when stopped.
bool advanceTo(LookaheadReader& reader, std::int64_t offset, const std::stop_token& stop) {
    while (reader.position() < offset) {
        if (stop.stop_requested())
            return false;
        reader.advanceTo(std::min(offset, reader.position() + static_cast<std::int64_t>(SearchPiece)));
    }
    return true;
}

// The ID3v2 tags at the start, one after another; returns where the first thing that is not one
// begins. A header whose size passes the end of the file does not start a tag, as at the end of
// the file: its bytes are searched for frames like any others. Only the first tags are listed,
// all are counted: memory does not grow with their number.
std::int64_t readLeadingTags(LookaheadReader& reader, std::int64_t fileEnd, StreamInfo& info,
                             const std::stop_token& stop) {
    std::int64_t offset = 0;
    while (!stop.stop_requested()) {
        const auto header = parseId3v2Header(reader.peek(offset, Id3v2HeaderSize));
        if (!header)
            break;
        if (header->totalSize > fileEnd - offset) {
            info.id3v2PastEnd = offset;
            break;
        }
        if (info.id3v2Count++ < MaxListedLeadingTags)
            info.tags.push_back({header->type(), offset, header->totalSize});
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

} // namespace

StreamInfo probeStream(const std::string& fileName, const std::stop_token& stop, StreamObserver* observer) {
    // A pipe whose writer has sent nothing yet is waited for only until a stop request.
    WaitForData waitForData;
    if (stop.stop_possible())
        waitForData = [&stop] {
            return !stop.stop_requested();
        };
    InputFile file(fileName, std::move(waitForData));
    // Pipes and devices have no size: their end is where their data ends.
    StreamInfo info = probeStream(file, file.size(), stop, observer);
    file.close();
    return info;
}

StreamInfo probeStream(InputFile& file, std::int64_t size, const std::stop_token& stop,
                       StreamObserver* observer) {
    LookaheadReader reader(file);
    if (size > 0)
        reader.setLimit(size);

    StreamInfo info;
    info.fileSize = size;
    try {
        std::int64_t audioStart = readLeadingTags(reader, reader.dataEnd(), info, stop);
        if (size > 0) {
            const ReadAt readAt = [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
                return file.readAt(offset, destination, count);
            };
            const FileFormat format = recognize(readAt, size, audioStart);
            if (format.other) {
                info.otherFormat = format.other;
                info.audioEnd = size;
                return info;
            }
            if (format.dataStart) {
                // The RIFF chunks around the data are no junk, and hold no tags of the kinds at the end.
                info.riffData = format.dataStart;
                audioStart = *format.dataStart;
                reader.setLimit(format.dataEnd);
            } else {
                TrailingTags trailing = findTrailingTags(readAt, size, std::min(audioStart, size));
                reader.setLimit(trailing.audioEnd);
                info.tags.insert(info.tags.end(), trailing.tags.begin(), trailing.tags.end());
                info.id3v2Count +=
                    std::count_if(trailing.tags.begin(), trailing.tags.end(),
                                  [](const TagInfo& tag) { return tag.type.starts_with("ID3v2"); });
            }
        }
        StreamWalker(reader, audioStart, stop, observer).walk(info);
        info.audioEnd = reader.dataEnd();
    } catch (const ReadAbandoned&) {
        return info; // stopped while a pipe kept the walk waiting
    }
    return info;
}

} // namespace mpeg
