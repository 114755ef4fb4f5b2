#pragma once

#include "analysis/format/FrameShape.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/walk/StreamInfo.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace mpeg {

// What the bytes of a range of the file are. Every byte of a walked file lies in exactly one
// range of the walk's map (FileMap.h).
enum class RangeKind : std::uint8_t {
    Id3v2,
    Id3v1,
    Ape,
    Lyrics3,
    Padding,        // zero bytes between a tag and the frames, or after them
    Junk,           // neither tag nor frame
    InfoFrame,      // the Xing/Info/VBRI frame
    Audio,          // a run of audio frames
    OtherStream,    // confirmed frames of another version, layer, rate or of the other kind of
                    // bitrate (free format or not), which the walk steps over
    TruncatedFrame, // the last frame, cut short at the end of the audio
    Riff,           // RIFF/WAVE chunks around the data chunk that holds the frames
    OtherFormat,    // a file of another format: Ogg, FLAC, RIFF/WAVE PCM, ...
};

// Why the bytes of a junk range are there, as far as the walk can tell.
enum class JunkPlace : std::uint8_t {
    BeforeFirstFrame, // between the leading tags and the first frame
    BetweenFrames,    // where the chain of frames broke, up to where it went on
    AfterLastFrame,   // from where the chain broke to the end of the audio
    NoFrame,          // the audio holds no frame at all
};

// A range of the file that is not one of the stream's frames.
struct WalkRange {
    RangeKind kind = RangeKind::Junk;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    JunkPlace place = JunkPlace::BeforeFirstFrame; // for Junk and Padding
    std::string name;        // a tag's type ("ID3v2.3"), the other format's name, another stream's
    std::int64_t frames = 0; // the frames of another stream
};

// One frame of the stream as the walk met it. `bytes` are the whole frame, valid during the call
// only: a listener that wants more of them copies what it needs.
struct WalkedFrame {
    std::int64_t offset = 0;
    int length = 0;
    FrameShape shape;
    std::span<const std::uint8_t> bytes;
    CrcState crc = CrcState::None;       // protected Layer III frames are checked
    bool info = false;                   // the Xing/Info/VBRI frame, which holds no audio
    const InfoFrameTags* tags = nullptr; // its tags, for the info frame
};

// The end of the audio as progress tells it while it is not known: a pipe's.
inline constexpr std::int64_t UnknownEnd = std::numeric_limits<std::int64_t>::max();

// Hears what the walk finds, in file order: the tags before the audio, the ranges that are not
// frames, every frame of the stream (the info frame first, when there is one), the sync losses
// (each before the ranges that the walk skipped over, then the frame where the stream goes on),
// and the tags after the audio. Each listener takes what it needs: a summary, a map, the bit
// reservoir and the frame records are listeners of one walk, and what no listener asks for is
// not computed.
class WalkListener {
public:
    virtual ~WalkListener() = default;

    virtual void range(const WalkRange& /*range*/) {}
    virtual void frame(const WalkedFrame& /*frame*/) {}
    virtual void syncLoss(const SyncLoss& /*loss*/) {}
    // How far the walk has come: `offset` of `end` bytes (the end of the audio), now and then.
    virtual void progress(std::int64_t /*offset*/, std::int64_t /*end*/) {}
    // The walk is over; `audioEnd` is where the audio ended (the trailing tags' start, or where
    // the data ended). Not called when a stop request cut the walk short.
    virtual void end(std::int64_t /*audioEnd*/) {}
};

} // namespace mpeg
