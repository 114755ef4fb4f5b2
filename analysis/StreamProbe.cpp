#include "analysis/StreamProbe.h"

#include "analysis/FrameCrc.h"
#include "analysis/Id3v2Tag.h"
#include "analysis/InfoFrame.h"
#include "analysis/InputFile.h"
#include "analysis/LookaheadReader.h"
#include "analysis/TrailingTags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mpeg {

namespace {

// A header counts as the first frame of a stream only when this many frames follow it in a row,
// each where the one before says it ends, all with its version, layer and sampling rate. Four
// bytes of junk pass the header checks about once in 2000 tries; three more in the right places
// make a false start practically impossible. A chain that ends exactly at the end of the audio
// before that confirms too: a file may hold just a frame or two.
constexpr int ConfirmingFrames = 3;

// Free-format frames say nothing of their length; the distance to the next header tells. The
// standard lets decoders stop at the highest bitrate of the table, but encoders go beyond (lame
// up to 640 kbit/s): the longest frame then is MPEG 2.5 Layer III at 8 kHz, 72 * 640000 / 8000 =
// 5760 bytes. The shortest must hold header, CRC and side information, without its padding:
// every frame of the stream is that long, and only some are padded.
constexpr int MinFreeFormatLength = 4 + 2 + 9;
constexpr int MaxFreeFormatLength = 5760 + 1;

// How often the walk looks at the stop token: every so many frames, and every search piece.
constexpr std::int64_t FramesPerStopCheck = 4096;
constexpr std::size_t SearchPiece = std::size_t{64} << 10;

constexpr int paddingBytes(const FrameShape& shape) {
    return mpeg::paddingBytes(shape.layer, shape.padding);
}

// One pass over the frames between the leading and the trailing tags.
class StreamWalker {
public:
    StreamWalker(LookaheadReader& reader, std::int64_t audioStart, const std::stop_token& stop)
        : reader_(reader)
        , audioStart_(audioStart)
        , stop_(stop) {}

    void walk(StreamInfo& info);

private:
    // A frame that begins at some offset; length 0 when none does.
    struct Frame {
        FrameShape shape;
        int length = 0;
    };

    Frame frameAt(std::int64_t offset, const FrameShape* stream);
    int freeFormatLength(std::int64_t offset, const FrameShape& shape);
    bool confirmed(std::int64_t offset, const Frame& frame);
    std::optional<std::int64_t> findConfirmedFrame(std::int64_t from, const FrameShape* stream);
    bool complete(std::int64_t offset, int length);
    void count(std::int64_t offset, const Frame& frame, StreamInfo& info);
    void finish(StreamInfo& info) const;

    LookaheadReader& reader_;
    std::int64_t audioStart_;
    const std::stop_token& stop_;

    // The unpadded length of the stream's free-format frames, once measured.
    int freeFormatBase_ = 0;
    // The last header decoded: most frames repeat the one before.
    std::uint32_t lastWord_ = 0;
    std::optional<FrameShape> lastShape_;

    std::int64_t audioBytes_ = 0;
    int firstBitrateIndex_ = -1;
    bool mixedBitrates_ = false;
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
    }
    if (!lastShape_)
        return {};
    const FrameShape& shape = *lastShape_;
    if (stream != nullptr &&
        (!shape.sameStreamAs(*stream) || (shape.bitrateIndex == 0) != (stream->bitrateIndex == 0)))
        return {};
    if (shape.bitrateIndex != 0)
        return {shape, shape.length};
    return {shape, freeFormatLength(offset, shape)};
}

// A free-format frame runs to the next header of its kind. All frames of a stream have the one
// bitrate, so the distance is measured once; every later frame is that plus its padding. The
// unpadded part is a whole number of slots (4 bytes in Layer I).
int StreamWalker::freeFormatLength(std::int64_t offset, const FrameShape& shape) {
    const int padding = paddingBytes(shape);
    if (freeFormatBase_ != 0)
        return freeFormatBase_ + padding;
    const std::size_t slot = shape.layer == 1 ? 4 : 1;
    const auto bytes = reader_.peek(offset, MaxFreeFormatLength + HeaderSize);
    for (std::size_t distance = MinFreeFormatLength + static_cast<std::size_t>(padding);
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
    for (int i = 0; i < ConfirmingFrames; ++i) {
        // The chain runs into the end of the data (a file that shrank ends sooner than its size
        // said). A frame alone must end right there; after a frame that fits, the last may be
        // cut short.
        if (next >= reader_.dataEnd() || reader_.peek(next, 1).empty())
            return i > 0 || next == reader_.dataEnd();
        const Frame following = frameAt(next, &frame.shape);
        if (following.length == 0)
            return false;
        next += following.length;
    }
    return true;
}

// The first offset from `from` on where a frame begins that the frames after it confirm, and
// that fits `stream` when one is given.
std::optional<std::int64_t> StreamWalker::findConfirmedFrame(std::int64_t from, const FrameShape* stream) {
    std::int64_t offset = from;
    while (!stop_.stop_requested()) {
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
        // A candidate stream measures its own free-format length.
        freeFormatBase_ = 0;
        if (const Frame frame = frameAt(offset, stream); frame.length != 0 && confirmed(offset, frame))
            return offset;
        ++offset;
    }
    return std::nullopt;
}

// Whether all `length` bytes of the frame at `offset` are there.
bool StreamWalker::complete(std::int64_t offset, int length) {
    return reader_.peek(offset + length - 1, 1).size() == 1;
}

void StreamWalker::walk(StreamInfo& info) {
    const auto first = findConfirmedFrame(audioStart_, nullptr);
    if (!first)
        return;
    info.firstFrameOffset = *first;
    info.skippedBeforeFirstFrame = *first - audioStart_;
    const Frame firstFrame = frameAt(*first, nullptr);
    const FrameShape stream = firstFrame.shape;
    info.firstFrame = stream;

    std::int64_t offset = *first;
    if (complete(offset, firstFrame.length)) {
        InfoFrameTags tags =
            parseInfoFrame(reader_.peek(offset, static_cast<std::size_t>(firstFrame.length)), stream);
        if (tags.info) {
            info.info = std::move(tags.info);
            info.encoder = std::move(tags.encoder);
            offset += firstFrame.length;
        }
    }

    std::int64_t untilStopCheck = FramesPerStopCheck;
    while (offset < reader_.dataEnd()) {
        if (--untilStopCheck == 0) {
            untilStopCheck = FramesPerStopCheck;
            if (stop_.stop_requested())
                break;
        }
        reader_.advanceTo(offset);
        if (const Frame frame = frameAt(offset, &stream); frame.length != 0) {
            if (!complete(offset, frame.length)) {
                info.truncatedLastFrame = true;
                break;
            }
            count(offset, frame, info);
            offset += frame.length;
            continue;
        }
        if (reader_.peek(offset, 1).empty())
            break;
        const auto next = findConfirmedFrame(offset + 1, &stream);
        if (stop_.stop_requested())
            break;
        info.syncLosses.push_back({offset, next.value_or(reader_.dataEnd()) - offset});
        if (!next)
            break;
        offset = *next;
    }
    finish(info);
}

void StreamWalker::count(std::int64_t offset, const Frame& frame, StreamInfo& info) {
    ++info.frames;
    audioBytes_ += frame.length;
    const int bitrate =
        frame.shape.bitrate != 0 ? frame.shape.bitrate : bitrateOfLength(frame.shape, frame.length);
    info.minBitrate = info.frames == 1 ? bitrate : std::min(info.minBitrate, bitrate);
    info.maxBitrate = std::max(info.maxBitrate, bitrate);
    if (firstBitrateIndex_ < 0)
        firstBitrateIndex_ = frame.shape.bitrateIndex;
    else if (frame.shape.bitrateIndex != firstBitrateIndex_)
        mixedBitrates_ = true;

    if (frame.shape.crc && frame.shape.layer == 3) {
        const auto covered = static_cast<std::size_t>(HeaderSize + 2 + sideInfoSize(frame.shape));
        if (const auto matches = layer3CrcMatches(reader_.peek(offset, covered), frame.shape)) {
            ++info.crc.checked;
            info.crc.failed += *matches ? 0 : 1;
        }
    }
}

void StreamWalker::finish(StreamInfo& info) const {
    const FrameShape& stream = info.firstFrame;
    info.bitrateMode = stream.bitrateIndex == 0 ? BitrateMode::FreeFormat
                       : mixedBitrates_         ? BitrateMode::Vbr
                                                : BitrateMode::Cbr;
    if (info.frames == 0)
        return;
    info.durationSeconds =
        static_cast<double>(info.frames) * stream.samplesPerFrame / static_cast<double>(stream.samplingRate);
    info.averageBitrate =
        static_cast<int>(std::lround(static_cast<double>(audioBytes_) * 8.0 / info.durationSeconds / 1000.0));
}

// The ID3v2 tags at the start, one after another; returns where the first thing that is not one
// begins. A header whose size passes the end of the file does not start a tag, as at the end of
// the file: its bytes are searched for frames like any others.
std::int64_t readLeadingTags(LookaheadReader& reader, std::int64_t fileEnd, std::vector<TagInfo>& tags) {
    std::int64_t offset = 0;
    while (const auto header = parseId3v2Header(reader.peek(offset, Id3v2HeaderSize))) {
        if (header->totalSize > fileEnd - offset)
            break;
        tags.push_back({header->type(), offset, header->totalSize});
        offset += header->totalSize;
        reader.advanceTo(offset);
    }
    return offset;
}

} // namespace

StreamInfo probeStream(const std::string& fileName, const std::stop_token& stop) {
    // A pipe whose writer has sent nothing yet is waited for only until a stop request.
    WaitForData waitForData;
    if (stop.stop_possible())
        waitForData = [&stop] {
            return !stop.stop_requested();
        };
    InputFile file(fileName, std::move(waitForData));
    // Pipes and devices have no size: their end is where their data ends.
    StreamInfo info = probeStream(file, file.size(), stop);
    file.close();
    return info;
}

StreamInfo probeStream(InputFile& file, std::int64_t size, const std::stop_token& stop) {
    LookaheadReader reader(file);
    if (size > 0)
        reader.setLimit(size);

    StreamInfo info;
    try {
        const std::int64_t audioStart = readLeadingTags(reader, reader.dataEnd(), info.tags);
        if (size > 0) {
            const ReadAt readAt = [&file](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
                return file.readAt(offset, destination, count);
            };
            TrailingTags trailing = findTrailingTags(readAt, size, std::min(audioStart, size));
            reader.setLimit(trailing.audioEnd);
            StreamWalker(reader, audioStart, stop).walk(info);
            info.tags.insert(info.tags.end(), trailing.tags.begin(), trailing.tags.end());
        } else {
            StreamWalker(reader, audioStart, stop).walk(info);
        }
    } catch (const ReadAbandoned&) {
        return info; // stopped while a pipe kept the walk waiting
    }
    return info;
}

} // namespace mpeg
