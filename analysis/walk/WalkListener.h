#pragma once

#include "analysis/format/FrameShape.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/walk/FrameRecord.h"
#include "analysis/walk/StreamInfo.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace mpeg {

struct FrameSpectrum;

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

// Where the bytes of a junk or padding range lie, as the walk decides it once for all who read
// the walk: the summary, the check, the map and the repair.
enum class JunkPlace : std::uint8_t {
    BeforeFirstFrame, // between the leading tags and the first frame
    BetweenFrames,    // where the chain of frames broke, and the stream goes on after them
    AfterLastFrame,   // where the chain broke and the stream does not go on: after its last frame,
                      // up to the end of the audio, other streams' frames between them aside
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
    // With the frames looked inside (DeepCheck.h), the verdict on its main data, which the deep
    // look gives before any listener hears of the frame; NotChecked without it.
    DamageState damaged = DamageState::NotChecked;
    FrameDamage damage{};
    // For an intact frame: its coded bandwidth, the upper edge of its highest line whose value is
    // not 0, in Hz (0 when it codes none); -1 else.
    int codedHz = -1;
    // Where the deep look read the frame for its values too (WalkOptions::spectra): its
    // requantised spectrum (Layer3Spectrum.h), valid during the call only.
    const FrameSpectrum* spectrum = nullptr;
};

// The end of the audio as progress tells it while it is not known: a pipe's.
inline constexpr std::int64_t UnknownEnd = std::numeric_limits<std::int64_t>::max();

// Hears what one walk finds. Every listener of a walk implements this one interface: the summary,
// the map, the music CRC, the digest, the frame table, a repair's survey and any caller's; each
// takes what it needs, and what no listener asks for is not computed. Listeners do not hear of
// one another: what one needs of another travels in the events (the deep look's verdict in the
// frame, the bit reservoir's figures in the record), and the order in which they were added
// changes nothing.
//
// The events of a walk come in this order, the order of the file:
//
//   1. range   the ID3v2 tags at the start, one after another.
//              A file of another format: then one range (OtherFormat) over the rest, and end.
//   2. range   the RIFF/WAVE chunks before the data chunk, for MPEG audio in a RIFF/WAVE file.
//   3. range   the bytes before the first frame (Junk or Padding, BeforeFirstFrame), when there
//              are any. Without any frame: those bytes (NoFrame), then 6 and 7.
//   4. frame   the info frame, when there is one, then every audio frame, in file order.
//              Where the chain of frames breaks, between two frames:
//     range    what the walk stepped over, in file order: junk and padding, and the frames of
//              other streams (OtherStream). The walk tells them once it knows where they stand:
//              junk and padding lie BetweenFrames when the stream goes on after them, and
//              AfterLastFrame when it does not, also where another stream's frames come between.
//     syncLoss the loss itself (SyncLoss: where, how far, cut or change of stream);
//     frame    then the frame where the stream goes on, if it does.
//   5. range   the last frame, cut short at the end of the audio (TruncatedFrame).
//   6. range   the tags after the audio, in file order, or the RIFF/WAVE chunks after the data.
//   7. end     the walk is over.
//
// record       each frame's record, complete, when the walk is asked for records
//              (WalkOptions::records): in file order, each after its own frame's event. In
//              Layers I and II and for the info frame right after it. A Layer III audio frame's
//              unused bytes are known once the next frame's main_data_begin is: its record comes
//              right after the next frame's event, also where junk that the walk stepped over
//              lies between them (the bit reservoir goes on across it). Where no frame follows
//              that the reservoir goes on into, right before the event that says so: the sync
//              loss after a cut frame, at a change of stream or over junk to the end, the
//              truncated frame's range, or end.
// progress     now and then from the search for the first frame to the last frame or loss: how
//              far the walk has come. Never after end.
//
// A stop request ends the events where the walk stands: end does not come then.
class WalkListener {
public:
    virtual ~WalkListener() = default;

    virtual void range(const WalkRange& /*range*/) {}
    virtual void frame(const WalkedFrame& /*frame*/) {}
    virtual void record(const FrameRecord& /*record*/) {}
    virtual void syncLoss(const SyncLoss& /*loss*/) {}
    // `offset` of `end` bytes (the end of the audio; UnknownEnd while a pipe's is not known).
    virtual void progress(std::int64_t /*offset*/, std::int64_t /*end*/) {}
    // `audioEnd` is where the audio ended: the trailing tags' start, or where the data ended.
    virtual void end(std::int64_t /*audioEnd*/) {}
};

} // namespace mpeg
