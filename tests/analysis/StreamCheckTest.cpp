// The stream check on real files: one small file per finding (tests/data/check/make-fixtures.sh
// and the stream fixtures), each showing its finding with offset and count and no other finding
// it does not deserve, files of other formats named like MP3 files, and clean encodings that
// are "ok". tests/data/README.md says which independent tool confirms each finding.

#include "analysis/check/StreamCheck.h"

#include "analysis/walk/StreamProbe.h"
#include "tests/analysis/CaseName.h"
#include "tests/support/TempFolder.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mpeg {

void PrintTo(const Finding& finding, std::ostream* out) {
    *out << finding.code << " at " << (finding.offset ? std::to_string(*finding.offset) : "-") << " ("
         << finding.count << "): " << finding.message();
}

} // namespace mpeg

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

struct Expected {
    std::string_view code;
    std::optional<std::int64_t> offset;
    std::int64_t count = 1;
};

struct CheckCase {
    const char* name;
    const char* file;
    Verdict verdict;
    std::vector<Expected> findings; // all of them, in the check's order
};

constexpr std::optional<std::int64_t> None = std::nullopt;

const CheckCase CheckCases[] = {
    // Clean encodings.
    {"LameCbr", "stream/lame_cbr128.mp3", Verdict::Ok, {}},
    {"LameVbr", "stream/lame_vbr_v2.mp3", Verdict::Ok, {}},
    {"LameWithId3v2AndId3v1", "stream/lame_id3v2_id3v1.mp3", Verdict::Ok, {}},
    {"FfmpegLibmp3lame", "stream/ffmpeg_libmp3lame_96.mp3", Verdict::Ok, {}},
    {"TwolameLayer2", "stream/twolame_32000_80_mono.mp2", Verdict::Ok, {}},
    // One per code.
    {"NoAudio", "stream/no_frames.mp3", Verdict::Errors, {{"no-audio", None}}},
    {"WavePcm", "check/wav_pcm_silence.mp3", Verdict::Errors, {{"not-mpeg-audio", 0}}},
    {"OggVorbis", "check/ogg_vorbis.mp3", Verdict::Errors, {{"not-mpeg-audio", 0}}},
    {"Flac", "check/flac.mp3", Verdict::Errors, {{"not-mpeg-audio", 0}}},
    {"Mp4", "check/m4a_aac.mp3", Verdict::Errors, {{"not-mpeg-audio", 0}}},
    {"AdtsAac", "check/adts_aac.mp3", Verdict::Errors, {{"not-mpeg-audio", 0}}},
    {"Elf", "check/elf.mp3", Verdict::Errors, {{"not-mpeg-audio", 0}}},
    // The 100 bytes spliced in leave the reservoir as it was; the frames after the cut reach back
    // into main data that went with it (ffmpeg: "overread" in three frames there).
    {"SyncLosses",
     "stream/sync_losses.mp3",
     Verdict::Errors,
     {{"sync-loss", 2089, 2}, {"reservoir-underflow", 5751, 2}, {"no-gapless-info", None}}},
    {"TruncatedFrame",
     "stream/truncated_last_frame.mp3",
     Verdict::Errors,
     {{"truncated-frame", 8359}, {"no-gapless-info", None}}},
    {"CrcMismatch", "stream/lame_crc_one_failed.mp3", Verdict::Errors, {{"crc-mismatch", 2088}}},
    {"StartsMidStream",
     "check/cut_start.mp3",
     Verdict::Warnings,
     {{"starts-mid-stream", 0, 2}, {"no-gapless-info", None}}},
    {"LeadingJunk",
     "stream/junk_after_id3v2.mp3",
     Verdict::Warnings,
     {{"leading-junk", 33}, {"no-gapless-info", None}}},
    {"TrailingJunk", "check/trailing_junk.mp3", Verdict::Warnings, {{"trailing-junk", 9194}}},
    // A Xing frame that counts itself costs one frame of silence in players that trust it: info.
    {"InfoFrameCountsItself", "check/xing_counts_itself.mp3", Verdict::Ok, {{"info-frame-counts-itself", 0}}},
    // A VBRI frame counts itself by the format's rule (Fraunhofer's encoder; mp3val: no warning).
    {"VbriCountsItself", "check/vbri_counts_itself.mp3", Verdict::Ok, {{"no-gapless-info", None}}},
    {"InfoFrameCountMismatch",
     "stream/xing_frames_0.mp3",
     Verdict::Warnings,
     {{"info-frame-count-mismatch", 0}, {"lame-tag-crc-mismatch", 0}}},
    {"InfoBytesMismatch", "check/xing_bytes_short.mp3", Verdict::Warnings, {{"info-bytes-mismatch", 0}}},
    {"LameTagCrcMismatch", "check/lame_tag_crc_bad.mp3", Verdict::Warnings, {{"lame-tag-crc-mismatch", 0}}},
    {"VbrWithoutInfoFrame",
     "check/vbr_without_xing.mp3",
     Verdict::Warnings,
     {{"vbr-without-info-frame", 0}, {"no-gapless-info", None}}},
    {"StreamChanges",
     "check/stream_change.mp3",
     Verdict::Warnings,
     {{"stream-changes", 1880}, {"no-gapless-info", None}}},
    {"Id3v2SizePastEnd",
     "stream/id3v2_size_past_end.mp3",
     Verdict::Warnings,
     {{"leading-junk", 0}, {"id3v2-size-past-end", 0}, {"no-gapless-info", None}}},
    {"FreeFormat", "stream/lame_free200.mp3", Verdict::Ok, {{"free-format", 0}}},
    {"ModeChanges",
     "check/mode_changes.mp3",
     Verdict::Ok,
     {{"mode-changes", None}, {"no-gapless-info", None}}},
    {"MultipleId3v2",
     "stream/id3v22_id3v23.mp3",
     Verdict::Ok,
     {{"multiple-id3v2", 0, 2}, {"no-gapless-info", None}}},
    {"NoGaplessInfo", "l3_44100_128_joint.mp3", Verdict::Ok, {{"no-gapless-info", None}}},
    {"RiffWrapped",
     "check/riff_wave_mp3.wav",
     Verdict::Ok,
     {{"no-gapless-info", None}, {"riff-wrapped", 104}}},
};

class CheckOnFiles : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckOnFiles, FindsWhatTheFileHoldsAndNothingElse) {
    const CheckCase& expected = GetParam();
    const StreamCheck check = checkStream(probeStream(DataFolder + "/" + expected.file));
    ASSERT_EQ(check.findings.size(), expected.findings.size()) << ::testing::PrintToString(check.findings);
    for (std::size_t i = 0; i < check.findings.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(check.findings[i]));
        EXPECT_EQ(check.findings[i].code, expected.findings[i].code);
        EXPECT_EQ(check.findings[i].offset, expected.findings[i].offset);
        EXPECT_EQ(check.findings[i].count, expected.findings[i].count);
        EXPECT_EQ(check.findings[i].severity, severityOf(check.findings[i].code));
        EXPECT_FALSE(check.findings[i].message().empty());
    }
    EXPECT_EQ(check.verdict, expected.verdict);
}

INSTANTIATE_TEST_SUITE_P(Files, CheckOnFiles, ::testing::ValuesIn(CheckCases), caseName<CheckCase>);

// A file of another format is named, and not walked as frames.
struct FormatCase {
    const char* name;
    const char* file;
    const char* format;
};

const FormatCase FormatCases[] = {
    {"WavePcm", "check/wav_pcm_silence.mp3", "RIFF/WAVE (PCM)"},
    {"OggVorbis", "check/ogg_vorbis.mp3", "Ogg Vorbis"},
    {"Flac", "check/flac.mp3", "FLAC"},
    {"Mp4", "check/m4a_aac.mp3", "MP4 (brand isom)"},
    {"AdtsAac", "check/adts_aac.mp3", "AAC (ADTS)"},
    {"Elf", "check/elf.mp3", "ELF"},
};

class OtherFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OtherFormats, AreNamedAndHaveNoFrames) {
    const StreamInfo info = probeStream(DataFolder + "/" + GetParam().file);
    EXPECT_EQ(info.otherFormat, GetParam().format);
    EXPECT_FALSE(info.firstFrameOffset);
    EXPECT_EQ(info.frames, 0);
    const StreamCheck check = checkStream(info);
    ASSERT_NE(check.find("not-mpeg-audio"), nullptr);
    EXPECT_NE(check.find("not-mpeg-audio")->message().find(GetParam().format), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, OtherFormats, ::testing::ValuesIn(FormatCases), caseName<FormatCase>);

TEST(RiffWave, MpegAudioInsideIsWalkedInItsDataChunk) {
    // ffprobe: mp3 in wav, 9 frames (-count_frames); the data chunk starts at 104 (its header at 96).
    const StreamInfo info = probeStream(DataFolder + "/check/riff_wave_mp3.wav");
    EXPECT_EQ(info.riffData, 104);
    EXPECT_EQ(info.firstFrameOffset, 104);
    EXPECT_EQ(info.skippedBeforeFirstFrame, 0);
    EXPECT_EQ(info.frames, 9);
    EXPECT_TRUE(info.syncLosses.empty());
}

// A WAVE file of MPEG audio whose data chunk header is its last 8 bytes: the chunk claims 0xAAAAAAAA
// bytes and the file holds none of them. No finding may point past the end of the file.
TEST(RiffWave, EmptyDataChunkAtTheEndHasNoOffset) {
    std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F', 0xb8, 0x07, 0, 0, 'W', 'A', 'V', 'E'};
    const std::uint8_t fmt[] = {'f', 'm',  't',  ' ', 16,  0,    0,    0,    0x55, 0,    2,
                                0,   0x44, 0xac, 0,   0,   0x40, 0x1f, 0,    0,    0x80, 0x00,
                                0,   0,    'd',  'a', 't', 'a',  0xaa, 0xaa, 0xaa, 0xaa};
    bytes.insert(bytes.end(), std::begin(fmt), std::end(fmt));
    const TempFolder folder;
    const StreamInfo info = probeStream(folder.write("empty_data.wav", bytes));
    EXPECT_EQ(info.riffData, static_cast<std::int64_t>(bytes.size()));
    const StreamCheck check = checkStream(info);
    ASSERT_EQ(check.findings.size(), 2u) << ::testing::PrintToString(check.findings);
    EXPECT_EQ(check.findings[0].code, "no-audio");
    EXPECT_EQ(check.findings[1].code, "riff-wrapped");
    EXPECT_EQ(check.findings[1].offset, std::nullopt);
    EXPECT_EQ(check.findings[1].message(), "MPEG audio inside a RIFF/WAVE file, its data chunk empty");
}

// The verdict follows from the severities alone.
TEST(Verdict, IsTheWorstSeverityFound) {
    StreamInfo info;
    info.firstFrameOffset = 0;
    info.firstFrame.layer = 2;
    info.frames = 10;
    EXPECT_EQ(checkStream(info).verdict, Verdict::Ok);
    info.bitrateMode = BitrateMode::FreeFormat;
    EXPECT_EQ(checkStream(info).verdict, Verdict::Ok);
    info.bitrateMode = BitrateMode::Vbr;
    EXPECT_EQ(checkStream(info).verdict, Verdict::Warnings);
    info.truncatedFrameOffset = 100;
    EXPECT_EQ(checkStream(info).verdict, Verdict::Errors);
}

} // namespace
