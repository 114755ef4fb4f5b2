#pragma once

#include "analysis/format/FrameCrc.h"
#include "analysis/format/FrameShape.h"
#include "analysis/layer3/Layer3MainData.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/tags/TagInfo.h"
#include "analysis/tags/TagSearch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mpeg {

// A place where the chain of frames broke: the walk expected a frame header at `offset` and
// found none, and went on `skipped` bytes later at a confirmed frame (or at the end of the audio,
// when none came).
struct SyncLoss {
    std::int64_t offset = 0;
    std::int64_t skipped = 0;
    bool streamChange = false; // confirmed frames of another version, layer or rate begin there
    // The frame before the loss was cut short: a frame of the stream begins inside it, and the
    // frames from there lead on. What its main data held is gone; inserted junk, by contrast,
    // leaves the frames before it whole.
    bool cut = false;

    friend bool operator==(const SyncLoss&, const SyncLoss&) = default;
};

enum class BitrateMode { Cbr, Vbr, FreeFormat };

// "CBR", "VBR", "free format".
std::string bitrateModeText(BitrateMode mode);

// How many protected frames had their CRC-16 checked, and how many of those did not match.
struct CrcCount {
    std::int64_t checked = 0;
    std::int64_t failed = 0;

    friend bool operator==(const CrcCount&, const CrcCount&) = default;
};

// How often something happened in a walk, and where first.
struct Occurrences {
    std::int64_t count = 0;
    std::optional<std::int64_t> first; // file offset of the first

    void add(std::int64_t offset) {
        if (count++ == 0)
            first = offset;
    }

    friend bool operator==(const Occurrences&, const Occurrences&) = default;
};

// The playing time of a stream as the different sources tell it, in seconds; each absent where
// its source is.
struct Durations {
    double frames = 0;                  // the walked audio frames' samples: the duration
    std::optional<double> infoTag;      // the Xing/VBRI frame count's samples
    std::optional<double> gapless;      // the walked samples less the encoder's delay and padding
    std::optional<double> sizeEstimate; // the bytes from the first frame to the end of the file
                                        // at the first frame's bitrate, as players that read one
                                        // header estimate it

    friend bool operator==(const Durations&, const Durations&) = default;
};
// The audio's bandwidth as the loud granules of a Layer III stream code it (BandwidthMeter.h).
struct AudioBandwidth {
    int audioHz = 0;        // below this the loud granules code their content
    bool sharpEdge = false; // and there it stops at a sharp edge: a flat plateau below, nothing above
    double edgeDropDb = 0;  // how far everything above the edge stands below the plateau
    // The granules of the intact frames that code anything, as the frames measured stand for them
    // (a sample of the frames, each weighted by the frames it stands for), and the loud ones of
    // them that the figures are taken over.
    std::int64_t granules = 0;
    std::int64_t loudGranules = 0;
    double loudSeconds = 0; // the loud granules' playing time

    friend bool operator==(const AudioBandwidth&, const AudioBandwidth&) = default;
};

inline constexpr std::int64_t MaxListedLeadingTags = 16;
// A file may break its chain of frames millions of times; the list keeps the first ones.
inline constexpr std::int64_t MaxListedSyncLosses = 1000;

// What one walk over a file finds: the tags around the audio, the first frame, the frames and
// their bitrates, the places where the frame chain broke, and the encoder's info frame.
struct StreamInfo {
    // Absent when no confirmed frame was found; the frame fields below then mean nothing and the
    // counts are 0.
    std::optional<std::int64_t> firstFrameOffset;
    FrameShape firstFrame; // version, layer and sampling rate of the stream, as its first frame says

    std::int64_t frames = 0; // audio frames; the info frame is not one of them
    BitrateMode bitrateMode = BitrateMode::Cbr;
    int averageBitrate = 0; // kbit/s, the mean of the audio frames' bitrates
    int minBitrate = 0;     // kbit/s
    int maxBitrate = 0;

    // The channel mode of the stream: that of most audio frames, the first audio frame's among
    // modes as frequent; the first frame's when there is no audio frame. An info frame's header may
    // say another than its audio frames.
    ChannelMode mode = ChannelMode::Stereo;
    std::array<std::int64_t, 4> modeFrames{}; // audio frames by their header's mode, as it codes it

    // Bytes between the leading tags and the first frame that are neither; all of them 0 when
    // `leadingPadding` (zero padding after a tag is no junk).
    std::int64_t skippedBeforeFirstFrame = 0;
    bool leadingPadding = false;
    // The first audio frame: the frame after the info frame when there is one.
    std::optional<std::int64_t> firstAudioFrameOffset;
    // The places where the chain broke, the first MaxListedSyncLosses of them, and how many in all.
    std::vector<SyncLoss> syncLosses;
    std::int64_t syncLossCount = 0;
    // Of those, the breaks inside the stream: neither a change of stream nor the junk after the
    // last frame. The skipped bytes are those of the first break.
    Occurrences chainBreaks;
    std::int64_t firstBreakSkipped = 0;
    // The bytes after the stream's last frame that are neither frame nor tag (JunkPlace::
    // AfterLastFrame; another stream's frames between them are not counted), where the first of
    // them lies, and whether they are all 0: zero padding, which is no junk.
    std::int64_t trailingJunk = 0;
    std::optional<std::int64_t> trailingJunkOffset;
    bool trailingPadding = false;
    // A tag that the junk before the first frame, at the first break of the chain, or after the
    // last frame holds where the walk did not take it for one (after bytes that are none, or with
    // a size that does not fit).
    std::optional<TagInBytes> leadingJunkTag;
    std::optional<TagInBytes> firstBreakTag;
    std::optional<TagInBytes> trailingJunkTag;

    // In file order. Of the ID3v2 tags at the start of the file only the first
    // MaxListedLeadingTags are listed: a file may hold millions of them back to back.
    std::vector<TagInfo> tags;
    std::int64_t id3v2Count = 0; // ID3v2 tags in the file, at its start and its end, listed or not
    std::optional<InfoTag> info;
    std::optional<EncoderTag> encoder;
    CrcCount crc; // the frames with a CRC

    // The rest of the evidence that the stream check (StreamCheck.h) judges by.
    std::int64_t fileSize = 0;  // bytes; 0 when the file has no size (a pipe)
    std::int64_t audioEnd = 0;  // where the tags at the end begin, or where the data ended
    std::int64_t framesEnd = 0; // the end of the last whole frame
    std::int64_t samples = 0;   // of the audio frames
    Durations durations;
    // A file of another kind: "RIFF/WAVE (PCM)", "Ogg", "FLAC", ...; it is not walked.
    std::optional<std::string> otherFormat;
    // MPEG audio inside a RIFF/WAVE file: the offset of its data chunk's bytes, which are walked.
    std::optional<std::int64_t> riffData;
    Occurrences rejectedSyncs; // valid headers before the first frame that no frames confirmed
    Occurrences streamChanges; // confirmed frames of another version, layer or sampling rate
    std::optional<std::int64_t> firstCrcFailure; // the first of the frames `crc.failed` counts
    Occurrences reservoirUnderflows; // Layer III frames whose main_data_begin reaches too far back
    // The Layer III frames at the start of the stream whose main_data_begin reaches back into
    // frames that are not in the file: the stream was cut out of a longer one.
    Occurrences midStreamStart;
    // With the frames looked inside (DeepCheck.h): the Layer III frames whose main data cannot be
    // decoded as their side information says, and what failed in the first of them.
    bool deepChecked = false;
    // The CRC-16/ARC of the audio frames' bytes, taken for the LAME tag's music CRC (when the tag
    // gives a music length) with the check. Beside the flag above, it takes no room of its own.
    std::optional<std::uint16_t> musicCrc;
    std::int64_t judgedFrames = 0; // audio frames whose main data was read, damaged or not
    Occurrences damagedFrames;
    std::int64_t firstDamagedFrame = 0; // its number, the info frame counted as in the frame table
    FrameDamage firstDamage{};          // its granule and channel that failed, and what failed
    // Measured by the deep look, for a Layer III stream with a granule that codes anything.
    std::optional<AudioBandwidth> bandwidth;
    // The SHA-256 of the audio frames' bytes (not the info frame's, not the tags'), in hexadecimal,
    // when asked for: it stays the same when tags change.
    std::optional<std::string> audioDigest;
    // The last frame, whose header promises more than the file holds.
    std::optional<std::int64_t> truncatedFrameOffset;
    bool truncatedLastFrame() const { return truncatedFrameOffset.has_value(); }
    std::optional<std::int64_t> id3v2PastEnd; // an ID3v2 header whose size passes the end of the file
};

} // namespace mpeg
