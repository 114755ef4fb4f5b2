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
    // The 500 bytes after the last frame are the stream's trailing junk; the other stream after
    // them is no junk (mp3val: "resynchronized" at 0xeb1, 9 V1L3 and 11 V2L3 frames).
    // 3 foreign bytes after every third frame: runs of frames between bits of junk, every one of
    // them a frame (mpg123 -t plays 231 audio frames, the Info frame's count); the Info frame's
    // byte count leaves the junk out.
    {"JunkEveryThirdFrame",
     "check/junk_every_third_frame.mp3",
     Verdict::Errors,
     {{"sync-loss", 1252, 77}, {"info-bytes-mismatch", 0}}},
    // 3 bytes before the last frame, which ends the file alone: only the 3 bytes are junk.
    {"JunkBeforeLastFrame",
     "check/junk_before_last_frame.mp3",
     Verdict::Errors,
     {{"sync-loss", 8776}, {"info-bytes-mismatch", 0}}},
    {"JunkBeforeOtherStream",
     "check/junk_before_other_stream.mp3",
     Verdict::Warnings,
     {{"trailing-junk", 3761}, {"stream-changes", 4261}, {"no-gapless-info", None}}},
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
// Junk that holds a tag the walk did not take says which and where, in both languages; junk that
// holds none says it is neither tag nor frame.
struct JunkTagCase {
    const char* name;
    std::vector<std::string> parts; // a file of tests/data, bytes given as "=TEXT", a cut "@N" and "@"
    const char* code;
    const char* english;
    const char* german;
};

std::string id3v23Tag() {
    // ID3v2.3, a body of 21 bytes: TIT2 with 11 bytes of data (Latin-1 "At the end").
    return std::string("ID3\x03\x00\x00\x00\x00\x00\x15", 10) +
           std::string("TIT2\x00\x00\x00\x0b\x00\x00", 10) + std::string("\x00", 1) + "At the end";
}

const JunkTagCase JunkTagCases[] = {
    {"LeadingJunkHoldsId3v2",
     {"stream/junk_then_id3v2.mp3"},
     "leading-junk",
     "2094 bytes before the first frame at 2094, which hold an ID3v2 tag at 2047",
     "2094 Bytes vor dem ersten Frame bei 2094, darin ein ID3v2-Tag bei 2047"},
    {"TrailingJunkHoldsId3v2",
     {"stream/lame_cbr128.mp3", "=" + std::string(40, 'x') + id3v23Tag()},
     "trailing-junk",
     "71 bytes after the last frame, from 9194, which hold an ID3v2 tag at 9234",
     "71 Bytes nach dem letzten Frame, ab 9194, darin ein ID3v2-Tag bei 9234"},
    {"TrailingJunkHoldsLyrics3",
     {"stream/lame_cbr128.mp3", "=LYRICSBEGIN but no more"},
     "trailing-junk",
     "23 bytes after the last frame, from 9194, which hold a Lyrics3 tag at 9194",
     "23 Bytes nach dem letzten Frame, ab 9194, darin ein Lyrics3-Tag bei 9194"},
    {"JunkBetweenFramesHoldsId3v2",
     {"stream/lame_cbr128.mp3", "@2088", "=" + std::string(40, 'x') + id3v23Tag(), "@"},
     "sync-loss",
     "71 bytes skipped at 2088, which hold an ID3v2 tag at 2128; 1 sync loss in all",
     "71 Bytes übersprungen bei 2088, darin ein ID3v2-Tag bei 2128; insgesamt 1 Sync-Verlust"},
    {"TrailingJunkHoldsNone",
     {"stream/lame_cbr128.mp3", "=" + std::string(40, 'x')},
     "trailing-junk",
     "40 bytes that are neither tag nor frame after the last frame, from 9194",
     "40 Bytes, weder Tag noch Frame, nach dem letzten Frame, ab 9194"},
};

class JunkHoldingATag : public ::testing::TestWithParam<JunkTagCase> {};

TEST_P(JunkHoldingATag, SaysSoInBothLanguages) {
    // "@N" cuts the file's bytes after N and keeps the rest for the "@" that puts them back.
    std::vector<std::uint8_t> bytes, rest;
    for (const std::string& part : GetParam().parts) {
        if (part.starts_with("=")) {
            bytes.insert(bytes.end(), part.begin() + 1, part.end());
        } else if (part == "@") {
            bytes.insert(bytes.end(), rest.begin(), rest.end());
        } else if (part.starts_with("@")) {
            const auto at = static_cast<std::ptrdiff_t>(std::stoul(part.substr(1)));
            rest.assign(bytes.begin() + at, bytes.end());
            bytes.resize(static_cast<std::size_t>(at));
        } else {
            bytes = readAll(DataFolder + "/" + part);
        }
    }
    const TempFolder folder;
    const StreamCheck check = checkStream(probeStream(folder.write("junk.mp3", bytes)));
    const Finding* finding = check.find(GetParam().code);
    ASSERT_NE(finding, nullptr) << ::testing::PrintToString(check.findings);
    EXPECT_EQ(finding->message(Language::English), GetParam().english);
    EXPECT_EQ(finding->message(Language::German), GetParam().german);
}

INSTANTIATE_TEST_SUITE_P(Check, JunkHoldingATag, ::testing::ValuesIn(JunkTagCases), caseName<JunkTagCase>);

// After a sync loss the frames that continue the stream count also in runs of one to three
// between bits of junk, and a lone frame that ends where the audio ends counts too: the walk
// finds the frames mpg123 -t plays (tests/data/README.md), and the junk between them alone.
struct RunsCase {
    const char* name;
    const char* file;
    std::int64_t frames;           // audio frames, mpg123 -t -v
    std::int64_t losses;           // each of 3 bytes
    std::int64_t trailingJunk = 0; // bytes after the last frame
};

// The repair's fixtures end in 3 foreign bytes after the last frame too: the last frames, in a run
// that only those bytes and the end of the file follow, are frames all the same.
const RunsCase RunsCases[] = {
    {"EveryThirdFrame", "check/junk_every_third_frame.mp3", 231, 77},
    {"BeforeTheLastFrame", "check/junk_before_last_frame.mp3", 21, 1},
    {"EveryThirdFrameToTheEnd", "repair/every_third_frame.mp3", 231, 77, 3},
    {"EveryFrameToTheEnd", "repair/every_frame.mp3", 231, 231, 3},
};

class FramesBetweenJunk : public ::testing::TestWithParam<RunsCase> {};

TEST_P(FramesBetweenJunk, AreFramesAndOnlyTheJunkIsSkipped) {
    const StreamInfo info = probeStream(DataFolder + "/" + GetParam().file);
    EXPECT_EQ(info.frames, GetParam().frames);
    ASSERT_TRUE(info.info && info.info->frames);
    EXPECT_EQ(static_cast<std::int64_t>(*info.info->frames), GetParam().frames);
    EXPECT_EQ(info.syncLossCount, GetParam().losses);
    for (const SyncLoss& loss : info.syncLosses)
        EXPECT_EQ(loss.skipped, 3) << loss.offset;
    EXPECT_EQ(info.trailingJunk, GetParam().trailingJunk);
    EXPECT_EQ(info.reservoirUnderflows.count, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FramesBetweenJunk, ::testing::ValuesIn(RunsCases), caseName<RunsCase>);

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
