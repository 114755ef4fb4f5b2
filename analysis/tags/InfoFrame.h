#pragma once

#include "analysis/format/FrameShape.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mpeg {

// The Xing/Info or VBRI tag that encoders put into the first frame of a stream instead of audio.
// Xing stands in VBR streams, Info (the same layout) in CBR ones; VBRI is Fraunhofer's.
struct InfoTag {
    std::string type;                    // "Xing", "Info" or "VBRI"
    std::optional<std::uint32_t> frames; // audio frames, the info frame not counted; absent when
                                         // the tag does not give them
    std::optional<std::uint32_t> bytes;  // stream bytes as the tag gives them
    bool toc = false;                    // a seek table is present
    std::optional<int> quality;          // the encoder's quality indicator, when given

    friend bool operator==(const InfoTag&, const InfoTag&) = default;
};

// The LAME extension behind a Xing/Info tag: which encoder wrote the stream and how.
struct EncoderTag {
    std::string name;             // "LAME3.100": the 9-byte version string, blanks and NULs
                                  // at its end cut off
    std::string vbrMethod;        // "CBR", "ABR", "VBR rh", "VBR mtrh", "VBR mt", "VBR",
                                  // "CBR 2-pass", "ABR 2-pass", "unknown"
    std::optional<int> lowpassHz; // absent when the tag gives 0
    int encoderDelay = 0;         // samples added before the audio
    int encoderPadding = 0;       // samples added after it
    bool tagCrcOk = false;        // the tag's own CRC-16 matches the frame's bytes before it
    // What the encoder wrote of the whole stream: its bytes from the info frame's first to the last
    // frame's end, and the CRC-16/ARC of the audio frames' bytes after the info frame. Both 0 where
    // the tag leaves them out (FFmpeg writing to a pipe cannot go back to fill them in).
    std::uint32_t musicLength = 0;
    std::uint16_t musicCrc = 0;

    friend bool operator==(const EncoderTag&, const EncoderTag&) = default;
};

// Where the fields of an info frame's tags stand, in bytes from the frame's first byte: what a
// rewrite of the counts changes in place.
struct InfoFrameLayout {
    bool vbri = false;
    std::size_t tagAt = 0;               // "Xing", "Info" or "VBRI"
    std::optional<std::size_t> framesAt; // the frame count, 4 bytes big-endian
    std::optional<std::size_t> bytesAt;  // the byte count, 4 bytes big-endian
    std::optional<std::size_t> tocAt;    // Xing's seek table, 100 bytes
    std::optional<std::size_t> lameAt;   // the LAME extension, 36 bytes
    bool ffmpegTagCrc = false;           // its CRC follows FFmpeg's rule, not LAME's
};

// The Xing/Info tag: the identifier, 4 bytes of flags, then the fields that the flags announce, in
// the order of the flags' bits, each big-endian: frames (4 bytes), stream bytes (4), the seek
// table (100 bytes, one per percent of the playing time), quality (4; 0 best, 100 worst).
namespace xing {
inline constexpr std::size_t IdSize = 4, FlagsSize = 4, CountSize = 4, TocSize = 100, QualitySize = 4;
inline constexpr std::uint32_t FramesFlag = 0x1, BytesFlag = 0x2, TocFlag = 0x4, QualityFlag = 0x8;
} // namespace xing

// Where the Xing/Info tag stands in a Layer III frame: right after the side information as a frame
// without a CRC has it (see parseInfoFrame).
constexpr std::size_t xingTagOffset(const FrameShape& shape) {
    return HeaderSize + static_cast<std::size_t>(sideInfoSize(shape));
}

// The LAME extension, 36 bytes right after the Xing/Info fields; its fields in bytes from its
// first, big-endian:
//   0 encoder version (9 bytes)   9 revision (high 4 bits), VBR method (low 4)   10 lowpass / 100 Hz
//   11 peak amplitude (4)   15 radio and audiophile replay gain (2 + 2)   19 encoding flags, ATH
//   20 bitrate   21 encoder delay (12 bits), padding (12 bits)   24 misc   25 MP3 gain
//   26 preset and surround (2)   28 music length (4)   32 music CRC (2)   34 tag CRC (2)
// Read by parseInfoFrame, rewritten by a repair.
namespace lame {
inline constexpr std::size_t Size = 36;
inline constexpr std::size_t NameAt = 0, NameSize = 9;
inline constexpr std::size_t MethodAt = 9, LowpassAt = 10;
inline constexpr std::size_t DelayAt = 21, DelaySize = 3;
inline constexpr std::size_t MusicLengthAt = 28, MusicLengthSize = 4;
inline constexpr std::size_t MusicCrcAt = 32, MusicCrcSize = 2;
inline constexpr std::size_t TagCrcAt = 34, TagCrcSize = 2;
static_assert(NameAt + NameSize == MethodAt && DelayAt + DelaySize == 24);
static_assert(MusicLengthAt + MusicLengthSize == MusicCrcAt && MusicCrcAt + MusicCrcSize == TagCrcAt &&
              TagCrcAt + TagCrcSize == Size);
} // namespace lame

// The tags that encoders write into the first frame of a stream in place of audio.
struct InfoFrameTags {
    std::optional<InfoTag> info;       // Xing, Info or VBRI
    std::optional<EncoderTag> encoder; // the LAME extension behind Xing or Info
    InfoFrameLayout layout;            // where their fields stand, when `info` is there
};

// Looks into one whole Layer III frame (`frame` begins with its header; `shape` is what that
// header says); other layers carry none of these tags.
//
// - Xing/Info stands 4 + side-information bytes from the header's start (36 in MPEG 1 stereo),
//   also when the header announces a CRC: lame writes it there over the last two bytes of the
//   side information, and lame, ffmpeg and mutagen look for it there. 4 bytes "Xing" or "Info",
//   4 bytes of flags (1 frames, 2 bytes, 4 TOC, 8 quality), then the flagged fields in that order
//   (4, 4, 100, 4 bytes, big-endian).
// - VBRI (version 1) stands 32 bytes after the header: "VBRI", version, delay, quality, bytes,
//   frames and its own seek table.
// - The LAME extension (36 bytes) follows the Xing/Info fields: 9 bytes encoder version, revision
//   and VBR method, lowpass / 100 Hz, ..., 12 bits delay and 12 bits padding, ..., and in its last
//   two bytes a CRC-16 of all the frame's bytes before them (190 in MPEG 1 stereo with all four
//   Xing fields). lame writes "LAME3.100", ffmpeg "Lavc59.37", "Lavf" or "Lavf lame" there.
//
// Reads only inside `frame`; a tag whose fields would pass its end is not taken.
InfoFrameTags parseInfoFrame(std::span<const std::uint8_t> frame, const FrameShape& shape);

// The CRC that the LAME tag stores over the bytes of its frame before the CRC itself (190 bytes
// in MPEG 1 stereo with all four Xing fields; fewer where the side information is shorter or
// fields are left out): CRC-16 with the same generator, bits taken least significant first,
// preset 0 (the "CRC-16/ARC" of zlib-era tools).
std::uint16_t lameTagCrc(std::span<const std::uint8_t> bytes);

// The LAME tag's CRC as FFmpeg's muxer takes it: over the frame's first 190 bytes, the two at
// `crcAt` (the CRC's own) read as 0, and 0 for bytes past the frame's end.
std::uint16_t ffmpegLameTagCrc(std::span<const std::uint8_t> frame, std::size_t crcAt);

} // namespace mpeg
