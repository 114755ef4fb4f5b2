#include "analysis/walk/StreamWalker.h"

#include "analysis/format/FrameCrc.h"
#include "analysis/format/Layer12Crc.h"
#include "analysis/io/LookaheadReader.h"

#include <algorithm>
#include <cstring>

namespace mpeg {

// A reader whose end is not known yet tells the walk so by its limit.
static_assert(UnknownEnd == LookaheadReader::NoLimit);

namespace {

// A header counts as the first frame of a stream only when this many frames follow it in a row,
// each where the one before says it ends, all with its version, layer and sampling rate and its
// StreamBits. Four bytes of junk pass the header checks about once in 2000 tries; three more in
// the right places make a false start practically impossible, also in junk made of nothing but
// header-like words. A chain that ends at the end of the audio before that confirms too (see
// endConfirms): a file may hold just a frame or two.
constexpr int ConfirmingFrames = 3;

// After a sync loss, frames that continue the stream (its kind and its StreamBits) also stand in
// runs of one to three between bits of junk, as a dump with packet headers left in has them (an
// RTP header and its MPEG audio word take 16 bytes, a PES header with both time stamps 19): a
// candidate is confirmed by ConfirmingFrames more frames of the stream as before, but each of
// them may also begin up to this many bytes after the one before ends. And a whole frame that ends
// where the audio ends is confirmed by that end, as a first frame is at the start. A header of the
// stream's kind and bits stands about once in 5 MB of random bytes; three more each within this
// reach of the one before, about once in 10^22 positions.
constexpr std::int64_t JunkBetweenRuns = 32;

// How often the walk looks at the stop token: every so many frames, and every search piece.
constexpr std::int64_t FramesPerStopCheck = 4096;
constexpr std::size_t SearchPiece = std::size_t{64} << 10;

// The reader must hand out a candidate found at the end of a search piece and the frames that
// confirm it, each as long as the longest frame (a free-format one measures its length by
// looking that far for the next header); an info frame's confirmation looks one frame further.
static_assert(SearchPiece + (ConfirmingFrames + 2) * static_cast<std::size_t>(LongestFrameBytes) +
                  HeaderSize <=
              LookaheadReader::DefaultCapacity / 4);
static_assert(SearchPiece +
                  (ConfirmingFrames + 1) * (static_cast<std::size_t>(LongestFrameBytes) + JunkBetweenRuns) +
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

// Frames of one stream share version, layer and sampling rate, and are all free format or none
// is: a free-format stream after a stream of table bitrates is another stream.
bool sameKind(const FrameShape& shape, const FrameShape& stream) {
    return shape.sameStreamAs(stream) && (shape.bitrateIndex == 0) == (stream.bitrateIndex == 0);
}

// The bytes from a Layer I frame's header to the end of its bit allocation: header, CRC and 4 bits
// per subband and channel (fewer in joint stereo), a whole number of bytes.
std::size_t layer1AllocationEnd(const FrameShape& shape) {
    const int bits = allocationBits(1, shape.version == MpegVersion::Mpeg1, shape.mode, shape.modeExtension);
    return audioDataStart(shape) + static_cast<std::size_t>(bits / 8);
}

// Layer I codes each subband's bit allocation in 4 bits, of which 1111 is forbidden: a frame whose
// allocation holds it cannot be decoded. (16-bit PCM near silence, FF FF 00 00 ..., reads as
// Layer I headers every few bytes, and their allocations hold it.) `frame` holds the frame's
// first bytes, up to the end of its allocation where the data reach that far.
bool layer1AllocationAllowed(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    constexpr std::uint8_t Forbidden = 0xF;
    const std::size_t start = audioDataStart(shape);
    return std::none_of(
        frame.begin() + static_cast<std::ptrdiff_t>(std::min(start, frame.size())), frame.end(),
        [](std::uint8_t byte) { return byte >> 4 == Forbidden || (byte & 0xF) == Forbidden; });
}

// The bytes from `from` to `to` that the walk skipped: padding when they are all 0.
WalkRange junkRange(std::int64_t from, std::int64_t to, bool zeros) {
    WalkRange range;
    range.kind = zeros ? RangeKind::Padding : RangeKind::Junk;
    range.offset = from;
    range.length = to - from;
    return range;
}

bool allZero(const std::uint8_t* begin, const std::uint8_t* end) {
    return std::all_of(begin, end, [](std::uint8_t byte) { return byte == 0; });
}

// The CRC of a protected frame, over the whole frame's bytes: in Layer III it covers the side
// information, in Layers I and II the bit allocation (and scale factor selection), which the
// frame holds whole (frameShapeOf and the free-format length see to that).
CrcState frameCrc(std::span<const std::uint8_t> frame, const FrameShape& shape) {
    if (!shape.crc)
        return CrcState::None;
    const std::optional<bool> matches =
        shape.layer == 3 ? layer3CrcMatches(frame, shape) : layer12CrcMatches(frame, shape);
    return !matches ? CrcState::None : *matches ? CrcState::Ok : CrcState::Failed;
}

} // namespace

StreamWalker::StreamWalker(LookaheadReader& reader, std::int64_t audioStart, const std::stop_token& stop,
                           WalkListener& listener)
    : reader_(reader)
    , audioStart_(audioStart)
    , stop_(stop)
    , listener_(listener)
    , zeroEnd_(audioStart) {}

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
    if (stream != nullptr && !sameKind(shape, *stream))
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
        if (next >= reader_.dataEnd() || reader_.peek(next, 1).empty() || zerosToEnd(next))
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
// short; a frame alone must be all the audio but for zero padding around it: from its start (or
// the end of the zeros after the leading tags) to its end (or zeros up to the trailing tags). Free-format
// frames need more: the first follower's header is the one that the length search found, which says nothing
// about the length, so only a frame after it does; and a frame cut short may have any length, so the frames
// must be whole.
bool StreamWalker::endConfirms(std::int64_t offset, const FrameShape& shape, int followers,
                               std::int64_t next) {
    const bool endsThere = next == reader_.dataEnd();
    if (shape.bitrateIndex == 0)
        return followers >= 2 && endsThere;
    if (followers > 0)
        return true;
    return (offset == audioStart_ || offset == zeroEnd_) && next <= reader_.dataEnd() &&
           (endsThere || zerosToEnd(next));
}

// Whether the bytes from `from` to the end of the audio are a few zeros: padding after the last
// frame.
bool StreamWalker::zerosToEnd(std::int64_t from) {
    const std::int64_t left = reader_.dataEnd() - from;
    if (left <= 0 || left > static_cast<std::int64_t>(SearchPiece))
        return false;
    const auto rest = reader_.peek(from, static_cast<std::size_t>(left));
    return static_cast<std::int64_t>(rest.size()) == left && allZero(rest.data(), rest.data() + rest.size());
}

// The Xing/Info/VBRI tags of the whole Layer III frame at `offset`, when it holds one.
std::optional<InfoFrameTags> StreamWalker::infoTagsAt(std::int64_t offset, const Frame& frame) {
    if (frame.shape.layer != 3)
        return std::nullopt;
    const auto bytes = reader_.peek(offset, static_cast<std::size_t>(frame.length));
    if (bytes.size() != static_cast<std::size_t>(frame.length))
        return std::nullopt;
    InfoFrameTags tags = parseInfoFrame(bytes, frame.shape);
    if (!tags.info)
        return std::nullopt;
    return tags;
}

// A first frame that holds a Xing/Info/VBRI tag is a muxer's, which chooses its own bitrate (the
// smallest that holds the tag), mode and flag bits: it fits the stream by version, layer and
// sampling rate alone, and the audio frames after it confirm it as they would confirm the first
// of them. Without them, its LAME tag's CRC must match: a stream cut short right after it is
// still that stream.
bool StreamWalker::confirmedAsInfoFrame(std::int64_t offset, const Frame& frame) {
    const std::optional<InfoFrameTags> tags = infoTagsAt(offset, frame);
    if (!tags)
        return false;
    if (tags->encoder && tags->encoder->tagCrcOk)
        return true;
    const std::int64_t next = offset + frame.length;
    if (next >= reader_.dataEnd() || reader_.peek(next, 1).empty())
        return false;
    const Frame audio = frameAt(next, &frame.shape);
    return audio.length != 0 && confirmed(next, audio);
}

// Whether the frame at `offset` continues the stream after a sync loss (see JunkBetweenRuns): it
// fits the stream's kind and StreamBits (those of its last audio frame, or where none came yet
// those of this one), and ConfirmingFrames more such frames follow, each where
// the one before ends or a few bytes of junk later, or the frames run into the end of the audio
// (a frame alone only when it ends exactly there or in zeros up to it; a run of frames also a few
// bytes of junk before it). The frames that confirmed the last such frame are frames of the
// stream when the chain breaks again before them.
bool StreamWalker::continues(std::int64_t offset, const Frame& frame, const Continuation& continuation) {
    if (frame.shape.bitrateIndex == 0 || !sameKind(frame.shape, continuation.stream))
        return false;
    // Right after the info frame, whose flag bits are the muxer's, the first audio frame's bits
    // are the stream's.
    if (continuation.word == 0)
        return continues(offset, frame, {continuation.stream, frame.word});
    if (((frame.word ^ continuation.word) & StreamBits) != 0)
        return false;
    if (std::find(confirmingRun_.begin(), confirmingRun_.end(), offset) != confirmingRun_.end())
        return true;
    std::vector<std::int64_t> run;
    std::int64_t next = offset + frame.length;
    const auto confirmedBy = [this, &run](bool confirms) {
        if (confirms)
            confirmingRun_ = std::move(run);
        return confirms;
    };
    for (int i = 0; i < ConfirmingFrames; ++i) {
        const bool atEnd = next >= reader_.dataEnd() || reader_.peek(next, 1).empty() || zerosToEnd(next);
        if (atEnd)
            return confirmedBy(i > 0 || next == reader_.dataEnd() || zerosToEnd(next));
        const std::optional<std::int64_t> following = nextOfStream(next, continuation);
        // No frame of the stream follows: after a run of frames, a few foreign bytes before the
        // end of the audio, as between the runs before it, and the end confirms the run as the
        // end right after it does. A frame alone needs the end right after it.
        if (!following)
            return confirmedBy(i > 0 && reader_.dataEnd() - next <= JunkBetweenRuns);
        run.push_back(*following);
        next = *following + frameAt(*following, &continuation.stream).length;
    }
    return confirmedBy(true);
}

// Where the next frame that continues the stream begins: at `from`, or up to JunkBetweenRuns bytes
// after it.
std::optional<std::int64_t> StreamWalker::nextOfStream(std::int64_t from, const Continuation& continuation) {
    const auto bytes = reader_.peek(from, static_cast<std::size_t>(JunkBetweenRuns) + HeaderSize);
    for (std::size_t at = 0; at + HeaderSize <= bytes.size(); ++at) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0)
            continue;
        const std::int64_t offset = from + static_cast<std::int64_t>(at);
        const Frame frame = frameAt(offset, &continuation.stream);
        if (frame.length != 0 && frame.shape.bitrateIndex != 0 &&
            ((frame.word ^ continuation.word) & StreamBits) == 0)
            return offset;
    }
    return std::nullopt;
}

// The first offset from `from` on where a frame begins that the frames after it confirm, and
// that fits `stream` when one is given. The first frame of a stream may be an info frame.
// After a sync loss, `continuation` names the stream whose frames also count in short runs.
std::optional<std::int64_t> StreamWalker::findConfirmedFrame(std::int64_t from, const FrameShape* stream,
                                                             bool firstOfStream,
                                                             const Continuation* continuation) {
    std::int64_t offset = from;
    zeros_ = true;
    while (!stop_.stop_requested()) {
        listener_.progress(offset, reader_.dataEnd());
        reader_.advanceTo(offset);
        const auto piece = reader_.peek(offset, SearchPiece);
        const std::uint8_t* const begin = piece.data();
        if (piece.size() < HeaderSize) {
            zeros_ = zeros_ && allZero(begin, begin + piece.size());
            return std::nullopt;
        }
        // Candidates: a byte 0xFF followed by three more set sync bits.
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
        const std::uint8_t* const passed = candidate != nullptr ? candidate : last + 1;
        zeros_ = zeros_ && allZero(begin, passed);
        if (firstOfStream && zeroEnd_ == offset && zeros_)
            zeroEnd_ += passed - begin;
        if (candidate == nullptr) {
            offset += static_cast<std::int64_t>(piece.size() - HeaderSize + 1);
            continue;
        }
        offset += candidate - begin;
        // A candidate stream measures its own free-format length.
        freeFormatBase_ = 0;
        if (const Frame frame = frameAt(offset, stream); frame.length != 0) {
            if (confirmed(offset, frame) || (firstOfStream && confirmedAsInfoFrame(offset, frame)) ||
                (continuation != nullptr && continues(offset, frame, *continuation)))
                return offset;
            if (firstOfStream)
                rejected_.add(offset);
        }
        zeros_ = false;
        ++offset;
    }
    return std::nullopt;
}

void StreamWalker::skipped(std::int64_t from, std::int64_t to, bool zeros, JunkPlace place) {
    if (to <= from)
        return;
    WalkRange range = junkRange(from, to, zeros);
    range.place = place;
    listener_.range(range);
}

void StreamWalker::handOn(std::int64_t offset, const Frame& frame, std::span<const std::uint8_t> bytes,
                          bool info, const InfoFrameTags* tags) {
    WalkedFrame walked;
    walked.offset = offset;
    walked.length = frame.length;
    walked.shape = frame.shape;
    walked.bytes = bytes;
    walked.crc = frameCrc(bytes, frame.shape);
    walked.info = info;
    walked.tags = tags;
    listener_.frame(walked);
}

void StreamWalker::walk() {
    const auto first = findConfirmedFrame(audioStart_, nullptr, true);
    if (!first) {
        if (!stop_.stop_requested())
            skipped(audioStart_, reader_.dataEnd(), zeros_, JunkPlace::NoFrame);
        return;
    }
    skipped(audioStart_, *first, zeros_, JunkPlace::BeforeFirstFrame);
    const Frame firstFrame = frameAt(*first, nullptr);
    const FrameShape stream = firstFrame.shape;

    std::int64_t offset = *first;
    // A first frame that holds a Xing/Info or VBRI tag is the info frame: no audio.
    if (std::optional<InfoFrameTags> tags = infoTagsAt(offset, firstFrame)) {
        handOn(offset, firstFrame, reader_.peek(offset, static_cast<std::size_t>(firstFrame.length)), true,
               &*tags);
        offset += firstFrame.length;
    }

    std::int64_t untilStopCheck = FramesPerStopCheck;
    // The frame before, whose bytes the reader keeps: a sync loss looks into it.
    std::int64_t previous = offset;
    // The header of the last audio frame: the stream that a search after a loss looks to go on with.
    std::uint32_t lastWord = 0;
    while (offset < reader_.dataEnd()) {
        if (--untilStopCheck == 0) {
            untilStopCheck = FramesPerStopCheck;
            if (stop_.stop_requested())
                return;
            listener_.progress(offset, reader_.dataEnd());
        }
        reader_.advanceTo(previous);
        if (const Frame frame = frameAt(offset, &stream); frame.length != 0) {
            const auto bytes = reader_.peek(offset, static_cast<std::size_t>(frame.length));
            if (bytes.size() != static_cast<std::size_t>(frame.length)) {
                WalkRange cut;
                cut.kind = RangeKind::TruncatedFrame;
                cut.offset = offset;
                cut.length = static_cast<std::int64_t>(bytes.size());
                listener_.range(cut);
                return;
            }
            handOn(offset, frame, bytes, false, nullptr);
            lastWord = frame.word;
            previous = offset;
            offset += frame.length;
            continue;
        }
        if (reader_.peek(offset, 1).empty())
            return;
        const bool cut = previous < offset && cutShort(previous, offset, stream);
        const auto next = resume(offset, stream, cut, lastWord);
        if (!next)
            return;
        previous = offset = *next;
    }
}

// Whether the frame at `previous`, which should end at `end`, lost its end: a frame of the stream
// begins inside it, and the frame after that one follows where it ends. Audio data seldom holds
// a header, and hardly ever one that the next frame confirms.
bool StreamWalker::cutShort(std::int64_t previous, std::int64_t end, const FrameShape& stream) {
    const auto bytes = reader_.peek(previous, static_cast<std::size_t>(end - previous));
    for (std::size_t at = HeaderSize; at + HeaderSize <= bytes.size(); ++at) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0)
            continue;
        const std::int64_t inside = previous + static_cast<std::int64_t>(at);
        const Frame frame = frameAt(inside, &stream);
        if (frame.length != 0 && inside + frame.length > end &&
            frameAt(inside + frame.length, &stream).length != 0)
            return true;
    }
    return false;
}

// Where the chain of whole frames of `stream` that begins at `offset` ends; counts them.
std::int64_t StreamWalker::endOfChain(std::int64_t offset, const FrameShape& stream, std::int64_t& frames) {
    for (frames = 0;; ++frames) {
        if (frames % FramesPerStopCheck == FramesPerStopCheck - 1 && stop_.stop_requested())
            return offset;
        reader_.advanceTo(offset);
        const Frame frame = frameAt(offset, &stream);
        if (frame.length == 0 || reader_.peek(offset, static_cast<std::size_t>(frame.length)).size() !=
                                     static_cast<std::size_t>(frame.length))
            return offset;
        offset += frame.length;
    }
}

// The chain broke at `offset`: finds where the stream goes on, then tells of the ranges skipped
// and of the sync loss. Where confirmed frames of another kind come first, another stream was put
// in; the walk steps over it and looks for its own stream after it. Nothing when the stream does
// not go on, or a stop request came.
std::optional<std::int64_t> StreamWalker::resume(std::int64_t offset, const FrameShape& stream, bool cut,
                                                 std::uint32_t lastWord) {
    SyncLoss loss{offset, 0};
    loss.cut = cut;
    held_.clear();
    std::optional<std::int64_t> next;
    std::int64_t from = offset;
    while (!next) {
        const Continuation continuation{stream, lastWord};
        const auto found = findConfirmedFrame(from, nullptr, false, &continuation);
        if (stop_.stop_requested())
            return std::nullopt;
        if (!found)
            break;
        if (const Frame frame = frameAt(*found, &stream); *found > offset && frame.length != 0) {
            next = found;
            break;
        }
        const Frame other = frameAt(*found, nullptr);
        if (sameKind(other.shape, stream)) {
            // A frame of the stream where the chain broke: it cannot go on there.
            hold(from, *found + 1, false);
            from = *found + 1;
            continue;
        }
        hold(from, *found, zeros_);
        loss.streamChange = loss.streamChange || *found == offset;
        WalkRange change;
        change.kind = RangeKind::OtherStream;
        change.offset = *found;
        change.length = endOfChain(*found, other.shape, change.frames) - *found;
        change.name = versionText(other.shape.version) + " Layer " + std::to_string(other.shape.layer) +
                      ", " + std::to_string(other.shape.samplingRate) + " Hz" +
                      (other.shape.bitrateIndex == 0 ? ", free format" : "");
        if (stop_.stop_requested())
            return std::nullopt;
        from = change.offset + std::max<std::int64_t>(change.length, 1);
        hold(std::move(change));
    }
    const std::int64_t end = next.value_or(reader_.dataEnd());
    hold(from, end, zeros_);
    // Where the loss stands is known now that the next frame is: its junk lies between frames
    // where the stream goes on, else after the stream's last frame.
    tellHeld(next ? JunkPlace::BetweenFrames : JunkPlace::AfterLastFrame);
    loss.skipped = end - offset;
    listener_.syncLoss(loss);
    return next;
}

void StreamWalker::hold(std::int64_t from, std::int64_t to, bool zeros) {
    if (to > from)
        hold(junkRange(from, to, zeros));
}

void StreamWalker::hold(WalkRange range) {
    // A loss that steps over a great many other streams tells of what it met so far as it goes,
    // its junk as between frames, so that memory stays flat: only a file made to do so steps
    // over that many streams without its own going on.
    if (held_.size() == MaxHeldRanges)
        tellHeld(JunkPlace::BetweenFrames);
    held_.push_back(std::move(range));
}

void StreamWalker::tellHeld(JunkPlace place) {
    for (WalkRange& range : held_) {
        if (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding)
            range.place = place;
        listener_.range(range);
    }
    held_.clear();
}

} // namespace mpeg
