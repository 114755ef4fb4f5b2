// The stream prober on real files: encodings by lame, twolame and ffmpeg, tags written by eyeD3 and
// mutagen, and hand-made breakage (tests/data/stream/make-fixtures.sh). Every expected value
// comes from tools that do not share code with the prober (ffprobe, mediainfo, mutagen, LAME's
// decoder) or, where none reads a file, from the format's own arithmetic (tests/data/stream/
// frames.py); tests/data/README.md says which tool gave what and where they disagree, and
// tests/data/stream/oracle.sh prints it all again.
//
// Conventions of the table, the same for every row:
// - `first` is the offset of the first frame header, the Xing/Info/VBRI frame where there is one;
//   `stream` is what that header says, but for the mode, which is that of most audio frames.
// - `frames` counts the audio frames: not the info frame, not a last frame cut short. Seconds are
//   frames * samples per frame / sampling rate.
// - Bitrates count the audio frames only; the average is the mean of their bitrates, in kbit/s
//   rounded to the nearest.
// - Tag sizes include headers and footers; an ID3v2.4 footer is part of its tag.
// - CRCs are counted over the audio frames (the Layer III ones with protection_bit 0).

#include "analysis/walk/StreamProbe.h"
#include "tests/analysis/CaseName.h"
#include "tests/analysis/StreamPrinters.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

constexpr ChannelMode Stereo = ChannelMode::Stereo, JointStereo = ChannelMode::JointStereo,
                      DualChannel = ChannelMode::DualChannel, Mono = ChannelMode::Mono;
constexpr auto Mpeg1 = MpegVersion::Mpeg1, Mpeg2 = MpegVersion::Mpeg2, Mpeg25 = MpegVersion::Mpeg25;
constexpr auto Cbr = BitrateMode::Cbr, Vbr = BitrateMode::Vbr, FreeFormat = BitrateMode::FreeFormat;

struct Stream {
    MpegVersion version = Mpeg1;
    int layer = 0;
    int samplingRate = 0; // Hz
    ChannelMode mode = ChannelMode::Stereo;
};

struct Frames {
    std::int64_t count = 0;
    double seconds = 0;
};

struct Bitrates {
    BitrateMode mode = Cbr;
    int average = 0; // kbit/s
    int min = 0;
    int max = 0;
};

struct StreamCase {
    const char* name;
    const char* file;                  // in tests/data
    std::optional<std::int64_t> first; // absent: no frame; then only the tags are checked
    Stream stream = {};
    Frames frames = {};
    Bitrates bitrates = {};
    std::int64_t skipped = 0;
    std::vector<SyncLoss> syncLosses = {};
    bool truncated = false;
    std::vector<TagInfo> tags = {};
    std::optional<InfoTag> info = {};
    std::optional<EncoderTag> encoder = {};
    CrcCount crc = {};
};

const StreamCase StreamCases[] = {
    // The older fixtures: frames from offset 0 to the end, no tags, no info frame but in
    // l3_44100_128_stereo_crc. Frames and seconds: ffprobe's packets and mediainfo's frame count
    // agree with the arithmetic for each.
    // ffprobe: 7 packets, 0.336 s; mediainfo 7 frames.
    {.name = "l2_24000_64_mono",
     .file = "l2_24000_64_mono.mp2",
     .first = 0,
     .stream = {Mpeg2, 2, 24000, Mono},
     .frames = {7, 0.336000},
     .bitrates = {Cbr, 64, 64, 64}},
    // ffprobe: 8 packets, 0.208958 s; mediainfo 8 frames. 44.1 kHz pads some frames: 5015 bytes in
    // 0.20898 s are 191.98 kbit/s. All 8 Layer II CRCs match (`ffmpeg -err_detect crccheck` reports
    // none; tests/data/deep/README.md).
    {.name = "l2_44100_192_dual_crc",
     .file = "l2_44100_192_dual_crc.mp2",
     .first = 0,
     .stream = {Mpeg1, 2, 44100, DualChannel},
     .frames = {8, 0.208980},
     .bitrates = {Cbr, 192, 192, 192},
     .crc = {8, 0}},
    // mediainfo 9 frames, mutagen's first frame at 0. ffprobe skips the first frame as junk (8
    // packets from 384): TwoLAME marks it joint stereo and the others stereo, and FFmpeg wants
    // equal modes. The stream's mode is that of the 8 others (frames.py).
    {.name = "l2_48000_128_joint",
     .file = "l2_48000_128_joint.mp2",
     .first = 0,
     .stream = {Mpeg1, 2, 48000, Stereo},
     .frames = {9, 0.216000},
     .bitrates = {Cbr, 128, 128, 128}},
    // ffprobe: 10 packets; mediainfo 10 frames. All 10 CRCs match (frames.py).
    {.name = "l3_22050_32_mono_crc",
     .file = "l3_22050_32_mono_crc.mp3",
     .first = 0,
     .stream = {Mpeg2, 3, 22050, Mono},
     .frames = {10, 0.261224},
     .bitrates = {Cbr, 32, 32, 32},
     .crc = {10, 0}},
    // lame -p with its Info frame, from the parser tests. ffprobe: 5 packets from 417,
    // skip_samples 1105, discard_padding 245; mediainfo: 5 frames, 2089 bytes, delays 0x240306,
    // lowpass 17000; mutagen: Info 5 frames, 2506 bytes, 576/774. CRCs: frames.py.
    {.name = "l3_44100_128_stereo_crc",
     .file = "l3_44100_128_stereo_crc.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, Stereo},
     .frames = {5, 0.130612},
     .bitrates = {Cbr, 128, 128, 128},
     .info = InfoTag{"Info", 5, 2506, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 774, true, 2506, 0xE802},
     .crc = {5, 0}},
    // ffprobe: 9 packets; mediainfo 9 frames; 3761 bytes in 0.235102 s are 127.98 kbit/s.
    {.name = "l3_44100_128_joint",
     .file = "l3_44100_128_joint.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {9, 0.235102},
     .bitrates = {Cbr, 128, 128, 128}},
    // ffprobe: 10 packets, 0.24 s; mediainfo 10 frames.
    {.name = "l3_48000_192_stereo_copyright",
     .file = "l3_48000_192_stereo_copyright.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 48000, Stereo},
     .frames = {10, 0.240000},
     .bitrates = {Cbr, 192, 192, 192}},
    // ffprobe: 40 packets; mediainfo 40 frames.
    {.name = "cli_sine_1khz_128k",
     .file = "cli/sine-1khz-128k.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {40, 1.044898},
     .bitrates = {Cbr, 128, 128, 128}},

    // LAME with its info frame. Frames: ffprobe's packets (it makes none of the info frame) and
    // mediainfo's frame count; the Xing/Info fields from mutagen and mediainfo; delay and padding
    // from mediainfo's "Encoder delays" and mutagen's LAME header; lowpass from both; the LAME
    // tag's CRC from frames.py.
    // ffprobe: 21 packets from 417; mediainfo: 8777 bytes, delays 0x24061E; mutagen: Info 21
    // frames, 9194 bytes, quality 57, vbr_method 1, lowpass 17000, 576/1566.
    {.name = "lame_cbr128",
     .file = "stream/lame_cbr128.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0xD97C}},
    // ffprobe: 24 packets from 417; mediainfo: VBR 63419 b/s from 4970 bytes, min 32000,
    // delays 0x240264, "-V 2 ... --vbr-new"; mutagen: Xing 24 frames, 5387 bytes, quality 80,
    // vbr_method 4 (mtrh), lowpass 18500, 576/612. Largest frame 192 kbit/s, mean of the frames'
    // bitrates 63.667 kbit/s: frames.py (the bytes over the time, mediainfo's figure, are less).
    {.name = "lame_vbr_v2",
     .file = "stream/lame_vbr_v2.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {24, 0.626939},
     .bitrates = {Vbr, 64, 32, 192},
     .info = InfoTag{"Xing", 24, 5387, true, 80},
     .encoder = EncoderTag{"LAME3.100", "VBR mtrh", 18500, 576, 612, true, 5387, 0x216A}},
    // ffprobe: 24 packets from 417; mediainfo: 66865 b/s from 5240 bytes, "--abr 112", lowpass
    // 15600; mutagen: Xing 24 frames, 5657 bytes, ABR, 576/612.
    {.name = "lame_abr112",
     .file = "stream/lame_abr112.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {24, 0.626939},
     .bitrates = {Vbr, 67, 32, 112},
     .info = InfoTag{"Xing", 24, 5657, true, 57},
     .encoder = EncoderTag{"LAME3.100", "ABR", 15600, 576, 612, true, 5657, 0x8DDA}},
    // ffprobe: 13 packets from 529 to 4604; mediainfo: Id3v2 (216 bytes), Info frame at 216, Id3
    // (128 bytes) at 4604; mutagen: ID3v2.3 216 bytes, ID3v1 at -128, Info 13 frames, 4388 bytes
    // (LAME counts from the first frame), 576/1170. The ID3v1 tag holds track 7: ID3v1.1.
    {.name = "lame_id3v2_id3v1",
     .file = "stream/lame_id3v2_id3v1.mp3",
     .first = 216,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 96, 96, 96},
     .tags = {{"ID3v2.3", 0, 216}, {"ID3v1.1", 4604, 128}},
     .info = InfoTag{"Info", 13, 4388, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 15100, 576, 1170, true, 4388, 0x6A78}},
    // MPEG 1 mono: the Info tag at 21, the LAME tag's CRC over 175 bytes. ffprobe: 13 packets from
    // 208; mediainfo: 13 frames, 2716 bytes, delays 0x240492, lowpass 16500; mutagen: Info 13
    // frames, 2924 bytes, 576/1170.
    {.name = "lame_mono_cbr64",
     .file = "stream/lame_mono_cbr64.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, Mono},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .info = InfoTag{"Info", 13, 2924, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 16500, 576, 1170, true, 2924, 0x1C3D}},
    // lame -p: LAME writes the Info tag at byte 36 as if there were no CRC (mediainfo, mutagen and
    // ffprobe look there too); the info frame's own CRC matches as well but is not counted.
    // ffprobe: 21 packets from 417; mutagen: Info 21 frames. CRCs: frames.py.
    {.name = "lame_crc",
     .file = "stream/lame_crc.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0x272A},
     .crc = {21, 0}},
    // lame_crc.mp3 with the CRC of frame 5 inverted (handmade.py).
    {.name = "lame_crc_one_failed",
     .file = "stream/lame_crc_one_failed.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0x272A},
     .crc = {21, 1}},

    // MPEG 2 and 2.5. ffprobe makes one packet per audio frame but decodes one frame fewer where
    // the LAME tag asks it to skip 1105 samples (more than the 576 of a frame). The LAME tag's
    // CRC covers the frame up to the CRC itself, here fewer than 190 bytes.
    // ffprobe: 25 packets from 208, 0.653061 s; mediainfo: 25 frames, VBR 22957 b/s, min 8000;
    // mutagen: Xing 25 frames, 2082 bytes, quality 40, 576/594, lowpass 11000.
    {.name = "lame_mpeg2_22050_vbr_mono",
     .file = "stream/lame_mpeg2_22050_vbr_mono.mp3",
     .first = 0,
     .stream = {Mpeg2, 3, 22050, Mono},
     .frames = {25, 0.653061},
     .bitrates = {Vbr, 23, 8, 160},
     .info = InfoTag{"Xing", 25, 2082, true, 40},
     .encoder = EncoderTag{"LAME3.100", "VBR mtrh", 11000, 576, 594, true, 2082, 0x0F29}},
    // ffprobe: 23 packets from 192, 0.552 s; mediainfo: 23 frames; mutagen: Info 23 frames, 4608
    // bytes, 576/672.
    {.name = "lame_mpeg2_24000_cbr64",
     .file = "stream/lame_mpeg2_24000_cbr64.mp3",
     .first = 0,
     .stream = {Mpeg2, 3, 24000, JointStereo},
     .frames = {23, 0.552000},
     .bitrates = {Cbr, 64, 64, 64},
     .info = InfoTag{"Info", 23, 4608, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 11000, 576, 672, true, 4608, 0x5F6E}},
    // 108-byte frames leave no room for the Info frame. ffprobe: 16 packets from 0; mediainfo 16.
    {.name = "lame_mpeg2_16000_cbr24_mono",
     .file = "stream/lame_mpeg2_16000_cbr24_mono.mp3",
     .first = 0,
     .stream = {Mpeg2, 3, 16000, Mono},
     .frames = {16, 0.576000},
     .bitrates = {Cbr, 24, 24, 24}},
    // ffprobe: 12 packets from 208; mediainfo: 12 frames, lowpass 5500; mutagen: Info 12 frames,
    // 2715 bytes, 576/823.
    {.name = "lame_mpeg25_11025_cbr32",
     .file = "stream/lame_mpeg25_11025_cbr32.mp3",
     .first = 0,
     .stream = {Mpeg25, 3, 11025, JointStereo},
     .frames = {12, 0.626939},
     .bitrates = {Cbr, 32, 32, 32},
     .info = InfoTag{"Info", 12, 2715, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 5500, 576, 823, true, 2715, 0xDF4E}},
    // ffprobe: 15 packets from 192, 0.72 s; mediainfo: 15 frames, 22400 b/s, min 8000; mutagen:
    // Xing 15 frames, 2208 bytes, quality 60, 576/864, lowpass 6000.
    {.name = "lame_mpeg25_12000_vbr_mono",
     .file = "stream/lame_mpeg25_12000_vbr_mono.mp3",
     .first = 0,
     .stream = {Mpeg25, 3, 12000, Mono},
     .frames = {15, 0.720000},
     .bitrates = {Vbr, 22, 8, 64},
     .info = InfoTag{"Xing", 15, 2208, true, 60},
     .encoder = EncoderTag{"LAME3.100", "VBR mtrh", 6000, 576, 864, true, 2208, 0xA48B}},
    // 72-byte frames, no Info frame. ffprobe: 9 packets, 0.648 s; mediainfo 9 frames.
    {.name = "lame_mpeg25_8000_cbr8_mono",
     .file = "stream/lame_mpeg25_8000_cbr8_mono.mp3",
     .first = 0,
     .stream = {Mpeg25, 3, 8000, Mono},
     .frames = {9, 0.648000},
     .bitrates = {Cbr, 8, 8, 8}},

    // Free format: ffprobe, mediainfo and mutagen read none of it. Frames from frames.py (the
    // distance between headers) and from LAME's decoder: 13 frames * 1152 - 576 - 1170 = 13230
    // samples. 653 bytes a frame, 654 with padding: 200 kbit/s both. Info tag fields: frames.py.
    {.name = "lame_free200",
     .file = "stream/lame_free200.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {FreeFormat, 200, 200, 200},
     .info = InfoTag{"Info", 13, 9143, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 18600, 576, 1170, true, 9143, 0xBD67}},
    // 72-byte frames, no Info frame; LAME's decoder: 9 * 576 - 529 = 4655 samples.
    {.name = "lame_free8_mpeg25_mono",
     .file = "stream/lame_free8_mpeg25_mono.mp3",
     .first = 0,
     .stream = {Mpeg25, 3, 8000, Mono},
     .frames = {9, 0.648000},
     .bitrates = {FreeFormat, 8, 8, 8}},

    // TwoLAME and FFmpeg.
    // ffprobe: 14 packets, 0.504 s; mediainfo: 14 frames, 80000 b/s.
    {.name = "twolame_32000_80_mono",
     .file = "stream/twolame_32000_80_mono.mp2",
     .first = 0,
     .stream = {Mpeg1, 2, 32000, Mono},
     .frames = {14, 0.504000},
     .bitrates = {Cbr, 80, 80, 80}},
    // ffprobe: 14 packets; mediainfo: 14 frames, VBR. 6336 bytes in 0.504 s; 96 to 160 kbit/s
    // from frames.py.
    {.name = "twolame_32000_vbr_mono",
     .file = "stream/twolame_32000_vbr_mono.mp2",
     .first = 0,
     .stream = {Mpeg1, 2, 32000, Mono},
     .frames = {14, 0.504000},
     .bitrates = {Vbr, 101, 96, 160}},
    // ffprobe: 20 packets, 0.5224 s; mediainfo: 20 frames, 160000 b/s.
    {.name = "ffmpeg_mp2_44100_160",
     .file = "stream/ffmpeg_mp2_44100_160.mp2",
     .first = 0,
     .stream = {Mpeg1, 2, 44100, Stereo},
     .frames = {20, 0.522449},
     .bitrates = {Cbr, 160, 160, 160}},
    // ffprobe: 21 packets from 358, skip_samples 1105 and discard_padding 1037 (delay 576,
    // padding 1566); mediainfo: Id3v2 (45 bytes), Info frame at 45 (313 bytes), 21 frames, joint
    // stereo; mutagen: ID3v2.4 45 bytes, Info 21 frames, 6896 bytes, quality 0. The LAME tag names
    // "Lavc59.37" and leaves VBR method and lowpass 0 (frames.py). FFmpeg marks the info frame
    // stereo, the audio frames joint stereo: the stream is joint stereo.
    {.name = "ffmpeg_libmp3lame_96",
     .file = "stream/ffmpeg_libmp3lame_96.mp3",
     .first = 45,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 96, 96, 96},
     .tags = {{"ID3v2.4", 0, 45}},
     .info = InfoTag{"Info", 21, 6896, true, 0},
     .encoder = EncoderTag{"Lavc59.37", "unknown", std::nullopt, 576, 1566, true, 6896, 0x016E}},

    // Tags by eyeD3 and mutagen. Frames: ffprobe's packets (mediainfo counts one frame fewer where
    // a tag follows the audio and no info frame gives the count).
    // ffprobe: 13 packets from 334; mediainfo: Id3v2 (334 bytes); mutagen: ID3v2.4, 334 bytes.
    {.name = "eyed3_id3v24",
     .file = "stream/eyed3_id3v24.mp3",
     .first = 334,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"ID3v2.4", 0, 334}}},
    // ffprobe: 13 packets, end 2716; mediainfo: Id3 (128 bytes) at 2716; mutagen: ID3v1 at -128,
    // track 5.
    {.name = "eyed3_id3v11",
     .file = "stream/eyed3_id3v11.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"ID3v1.1", 2716, 128}}},
    // ffprobe: 13 packets, end 2716; mediainfo: ApeTag (122 bytes) at 2716; mutagen: APE at 2716,
    // 122 bytes (32-byte header, items, 32-byte footer).
    {.name = "mutagen_apev2",
     .file = "stream/mutagen_apev2.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"APEv2", 2716, 122}}},
    // mutagen puts its APEv2 tag after an ID3v1 tag. mediainfo: Id3 at 2716, ApeTag (122 bytes)
    // at 2844; mutagen: APE at 2844; ffprobe: end 2716.
    {.name = "mutagen_id3v11_apev2",
     .file = "stream/mutagen_id3v11_apev2.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"ID3v1.1", 2716, 128}, {"APEv2", 2844, 122}}},

    // Made by hand (handmade.py).
    // mediainfo: Id3v2 (42 bytes), Id3v2 (63 bytes) at 42; ffprobe: 13 packets from 105; mutagen:
    // first frame at 105.
    {.name = "id3v22_id3v23",
     .file = "stream/id3v22_id3v23.mp3",
     .first = 105,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"ID3v2.2", 0, 42}, {"ID3v2.3", 42, 63}}},
    // 10 + 27 + 10 bytes. ffprobe: 13 packets from 47; mutagen: first frame at 47. mediainfo and
    // mutagen give the tag as 37 bytes, without its footer.
    {.name = "id3v24_footer",
     .file = "stream/id3v24_footer.mp3",
     .first = 47,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"ID3v2.4", 0, 47}}},
    // An ID3v2.4 tag with footer (10 + 24 + 10) after the audio, then ID3v1.1. mediainfo: Id3v2
    // (34 bytes) at 2716, then its footer as lost sync, Id3 at 2760; ffprobe reads the tag as a
    // broken packet at 2716.
    {.name = "id3v24_footer_appended",
     .file = "stream/id3v24_footer_appended.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"ID3v2.4", 2716, 44}, {"ID3v1.1", 2760, 128}}},
    // A size of 256 MiB in a 2746-byte file: not a tag, as for tags at the end (a tag listed from 0
    // to the end of the file would hold the frames found from 30). ffprobe and mutagen skip the
    // size and find nothing, mediainfo reports nothing; frames.py finds the first frame at 30.
    {.name = "id3v2_size_past_end",
     .file = "stream/id3v2_size_past_end.mp3",
     .first = 30,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .skipped = 30},
    // 64 bytes with an unconfirmed header at 53. ffprobe: 21 packets from 97; mediainfo: Id3v2 (33
    // bytes); mutagen: first frame at 97.
    {.name = "junk_after_id3v2",
     .file = "stream/junk_after_id3v2.mp3",
     .first = 97,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .skipped = 64,
     .tags = {{"ID3v2.3", 0, 33}}},
    // 100 bytes spliced in at 2089, 200 bytes cut out of the frame at 5115 (its successor is lost).
    // mediainfo: "Synchronisation lost" at 0x829 and 0x159D; ffprobe: 20 packets, the one at 2089
    // holds 100 bytes before its frame, the one at 5533 218 bytes.
    {.name = "sync_losses",
     .file = "stream/sync_losses.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {20, 0.522449},
     .bitrates = {Cbr, 128, 128, 128},
     // The frame before the second loss lost its end: the next frame's header stands inside it.
     .syncLosses = {{2089, 100}, {5533, 218, false, true}}},
    // 150 of 418 bytes of the last frame. mediainfo: 20 frames and "Partial frame (150 bytes)" at
    // 8359. ffprobe makes a 21st packet of the rest and decodes it (nb_read_frames 21).
    {.name = "truncated_last_frame",
     .file = "stream/truncated_last_frame.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {20, 0.522449},
     .bitrates = {Cbr, 128, 128, 128},
     .truncated = true},
    // The same with an ID3v1 tag after the cut frame: mutagen finds the tag; mediainfo takes it
    // for part of the partial frame (278 bytes), ffprobe for part of its last packet.
    {.name = "truncated_last_frame_id3v1",
     .file = "stream/truncated_last_frame_id3v1.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {20, 0.522449},
     .bitrates = {Cbr, 128, 128, 128},
     .truncated = true,
     .tags = {{"ID3v1", 8509, 128}}},
    // lame_vbr_v2.mp3 with the Xing frame count patched; the LAME tag's CRC covers it and now
    // fails. ffprobe: 24 packets (mediainfo 25 frames and no duration for count 0, mutagen 0 s;
    // 4294967295 frames and 112195064 s for the largest count).
    {.name = "xing_frames_0",
     .file = "stream/xing_frames_0.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {24, 0.626939},
     .bitrates = {Vbr, 64, 32, 192},
     .info = InfoTag{"Xing", 0, 5387, true, 80},
     .encoder = EncoderTag{"LAME3.100", "VBR mtrh", 18500, 576, 612, false, 5387, 0x216A}},
    {.name = "xing_frames_max",
     .file = "stream/xing_frames_max.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {24, 0.626939},
     .bitrates = {Vbr, 64, 32, 192},
     .info = InfoTag{"Xing", 4294967295u, 5387, true, 80},
     .encoder = EncoderTag{"LAME3.100", "VBR mtrh", 18500, 576, 612, false, 5387, 0x216A}},
    // mediainfo: Lyrics2 (67 bytes) at 2716, Id3 (128 bytes) at 2783; mutagen: ID3v1 at -128.
    {.name = "lyrics3v2_id3v1",
     .file = "stream/lyrics3v2_id3v1.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {13, 0.339592},
     .bitrates = {Cbr, 64, 64, 64},
     .tags = {{"Lyrics3v2", 2716, 67}, {"ID3v1", 2783, 128}}},
    // lame_cbr128.mp3 after an ID3v2.3 tag whose size (00 00 00 C8) is a plain 32-bit 200, not
    // syncsafe. eyeD3 reads its title and artist; mp3val: 22 frames, "+ID3v2", no garbage; mutagen
    // refuses it ("Header size not synchsafe").
    {.name = "id3v23_size_not_syncsafe",
     .file = "stream/id3v23_size_not_syncsafe.mp3",
     .first = 210,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .tags = {{"ID3v2.3", 0, 210}},
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0xD97C}},
    // The same with a plain size of 320 (00 00 01 40) whose bytes are syncsafe too (192): the tag is
    // read as readers read it, 202 bytes, and the rest of it is junk. mutagen: ID3v2.3 of 202
    // bytes, its title, first frame at 330; mp3val: "MPEG stream error, resynchronized" at 0xca;
    // eyeD3 reads its title.
    {.name = "id3v23_size_plain",
     .file = "stream/id3v23_size_plain.mp3",
     .first = 330,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .skipped = 128,
     .tags = {{"ID3v2.3", 0, 202}},
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0xD97C}},
    // 2047 bytes of text, then an ID3v2.3 tag of 47 bytes: no reader takes a tag after junk (eyeD3
    // and mutagen find none; mp3val: "Garbage at the beginning"), the junk holds it. mutagen: first
    // frame at 2094.
    {.name = "junk_then_id3v2",
     .file = "stream/junk_then_id3v2.mp3",
     .first = 2094,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .skipped = 2094,
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0xD97C}},
    // An APEv2 tag of 117 bytes (header at 9194, 2 items, footer) whose header and footer both say
    // 24 bytes fewer than the items take, then ID3v1. mp3val: "+ID3v1+APEv2" (it takes the
    // footer's size) and "Garbage at the end of the file"; mutagen: APEBadItemError; ffprobe: 21
    // packets.
    {.name = "ape_sizes_disagree",
     .file = "stream/ape_sizes_disagree.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {21, 0.548571},
     .bitrates = {Cbr, 128, 128, 128},
     .tags = {{"APEv2", 9194, 117}, {"ID3v1", 9311, 128}},
     .info = InfoTag{"Info", 21, 9194, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 17000, 576, 1566, true, 9194, 0xD97C}},
    // A VBRI frame before LAME's VBR frames. ffprobe: 24 packets from 417; mediainfo: Tag (VBRI),
    // 24 frames; mutagen: VBRI 24 frames, 5387 bytes, quality 75, 6 TOC entries. (mediainfo and
    // mutagen give 68740 b/s from the VBRI byte count; the audio frames' bitrates average
    // 63.667 kbit/s.)
    {.name = "vbri",
     .file = "stream/vbri.mp3",
     .first = 0,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {24, 0.626939},
     .bitrates = {Vbr, 64, 32, 192},
     .info = InfoTag{"VBRI", 24, 5387, true, 75}},
    // Silent frames of 136 and 140 bytes. ffprobe: mp1, 40 packets, 0.34825 s; mediainfo: Layer 1,
    // 40 frames, 128000 b/s.
    {.name = "layer1_44100_128",
     .file = "stream/layer1_44100_128.mp1",
     .first = 0,
     .stream = {Mpeg1, 1, 44100, Stereo},
     .frames = {40, 0.348299},
     .bitrates = {Cbr, 128, 128, 128}},
    // An ID3v2.3 tag and text with one unconfirmed header. ffprobe and mutagen find no frame;
    // mutagen: ID3v2.3, 31 bytes.
    {.name = "no_frames",
     .file = "stream/no_frames.mp3",
     .first = std::nullopt,
     .tags = {{"ID3v2.3", 0, 31}}},
    // lame_id3v2_id3v1.mp3 cut 3 bytes after its Info frame, then Lyrics3v2 and APEv2. mutagen:
    // first frame at 216, Info 13 frames, 4388 bytes, quality 57, LAME 576/1170, lowpass 15100,
    // ID3v2.3 216 bytes, APE at 592, 82 bytes; ffprobe fails ("Invalid frame size"), mediainfo
    // reads nothing. The Lyrics3v2 tag and the 3 bytes cut short (a sync loss to the end of the
    // audio): handmade.py and frames.py. No audio frame: the mode is the Info frame's.
    {.name = "info_frame_then_cut_frame",
     .file = "stream/info_frame_then_cut_frame.mp3",
     .first = 216,
     .stream = {Mpeg1, 3, 44100, JointStereo},
     .frames = {0, 0.0},
     .bitrates = {Cbr, 0, 0, 0},
     .syncLosses = {{529, 3}},
     .tags = {{"ID3v2.3", 0, 216}, {"Lyrics3v2", 532, 60}, {"APEv2", 592, 82}},
     .info = InfoTag{"Info", 13, 4388, true, 57},
     .encoder = EncoderTag{"LAME3.100", "CBR", 15100, 576, 1170, true, 4388, 0x6A78}},
    // 16-bit PCM near silence in RIFF/WAVE (FFmpeg): Layer I headers every few bytes, none a frame
    // (their bit allocations hold the forbidden 1111). ffprobe and mediainfo: PCM, no MPEG audio.
    {.name = "pcm_near_silence", .file = "stream/pcm_near_silence.wav", .first = std::nullopt},
    {.name = "pcm_quiet_noise", .file = "stream/pcm_quiet_noise.wav", .first = std::nullopt},
};

// The row's file, in place of its bytes, in gtest's messages.
void PrintTo(const StreamCase& row, std::ostream* out) {
    *out << row.file;
}

class StreamProbeFileTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamProbeFileTest, MatchesTheIndependentTools) {
    const StreamCase& expected = GetParam();
    const StreamInfo info = probeStream(DataFolder + "/" + expected.file);

    EXPECT_EQ(info.tags, expected.tags);
    EXPECT_EQ(info.firstFrameOffset, expected.first);
    if (!expected.first) {
        EXPECT_EQ(info.frames, 0);
        return;
    }
    EXPECT_EQ(info.skippedBeforeFirstFrame, expected.skipped);

    EXPECT_EQ(versionText(info.firstFrame.version), versionText(expected.stream.version));
    EXPECT_EQ(info.firstFrame.layer, expected.stream.layer);
    EXPECT_EQ(info.firstFrame.samplingRate, expected.stream.samplingRate);
    EXPECT_EQ(info.mode, expected.stream.mode);

    EXPECT_EQ(info.frames, expected.frames.count);
    EXPECT_NEAR(info.durations.frames, expected.frames.seconds, 0.0005);

    EXPECT_EQ(bitrateModeText(info.bitrateMode), bitrateModeText(expected.bitrates.mode));
    EXPECT_EQ(info.averageBitrate, expected.bitrates.average);
    EXPECT_EQ(info.minBitrate, expected.bitrates.min);
    EXPECT_EQ(info.maxBitrate, expected.bitrates.max);

    EXPECT_EQ(info.syncLosses, expected.syncLosses);
    EXPECT_EQ(info.truncatedLastFrame(), expected.truncated);

    EXPECT_EQ(info.info, expected.info);
    EXPECT_EQ(info.encoder, expected.encoder);
    EXPECT_EQ(info.crc, expected.crc);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StreamProbeFileTest, ::testing::ValuesIn(StreamCases),
                         caseName<StreamCase>);

// Every MPEG audio (and WAVE) file in tests/data, tests/data/cli and tests/data/stream has its row
// above, so that no fixture goes unchecked.
TEST(StreamProbeFiles, EveryFixtureHasARow) {
    const std::filesystem::path data(DataFolder);
    std::vector<std::string> files;
    for (const char* folder : {".", "cli", "stream"}) {
        for (const auto& entry : std::filesystem::directory_iterator(data / folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() &&
                (extension == ".mp1" || extension == ".mp2" || extension == ".mp3" || extension == ".wav"))
                files.push_back(std::filesystem::relative(entry.path(), data).generic_string());
        }
    }
    ASSERT_GT(files.size(), std::size(StreamCases) / 2);
    for (const std::string& file : files) {
        const bool listed = std::any_of(std::begin(StreamCases), std::end(StreamCases),
                                        [&](const StreamCase& row) { return file == row.file; });
        EXPECT_TRUE(listed) << file;
    }
}

} // namespace
