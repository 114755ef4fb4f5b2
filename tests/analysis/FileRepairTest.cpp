// The repair of damaged files made from real encodes: the plan's actions, the copy against the
// healthy original byte for byte where a perfect repair gives it back, the second walk's proof,
// and the writing through a file that has no name until it is committed.

#include "analysis/repair/FileRepair.h"

#include "CaseName.h"
#include "FileFrames.h"
#include "analysis/checksum/Crc16Arc.h"
#include "analysis/io/ByteSink.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/TemporaryFile.h"
#include "analysis/repair/FindingAnswers.h"
#include "analysis/walk/StreamProbe.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace mpeg;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string DataFolder = MPEGHEADER_TEST_DATA;

Bytes fixture(const std::string& name) {
    return readAll(DataFolder + "/" + name);
}

class MemorySink : public ByteSink {
public:
    void write(std::span<const std::uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

std::uint32_t bigEndian(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

Bytes joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
    Bytes all;
    for (const auto part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes withoutLast(const Bytes& bytes, std::size_t count) {
    return {bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(count)};
}

Bytes filled(std::size_t count, std::uint8_t byte) {
    return Bytes(count, byte);
}

// The offset of frame `index` of a bare stream (no tags).
std::size_t frameOffset(const Bytes& stream, std::size_t index) {
    return framesOf(stream).at(index).offset;
}

// An ID3v2.3 tag with one text frame, and an ID3v1.1 tag: bytes that must come through whole.
Bytes id3v2Tag() {
    // "ID3" 3.0, no flags, a body of 19 bytes: a TIT2 frame of 9 (encoding 3, UTF-8, "Repaired").
    const std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x00\x13", 10) +
                            std::string("TIT2\x00\x00\x00\x09\x00\x00", 10) + "\x03Repaired";
    return Bytes(tag.begin(), tag.end());
}

Bytes id3v1Tag() {
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAGRepaired", 11);
    tag[126] = 7;
    return tag;
}

// A RIFF/WAVE file around an MPEG stream: "fmt " with format tag 0x55, then the chunks given.
Bytes riffAround(const Bytes& stream, const std::vector<std::pair<std::string, Bytes>>& after,
                 const std::vector<std::pair<std::string, Bytes>>& before = {}) {
    const auto chunk = [](const std::string& id, const Bytes& body) {
        Bytes out(id.begin(), id.end());
        const auto size = static_cast<std::uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() % 2 != 0)
            out.push_back(0);
        return out;
    };
    Bytes body = {'W', 'A', 'V', 'E'};
    const Bytes format = {0x55, 0, 2, 0, 0x44, 0xAC, 0, 0, 0, 0x7D, 0, 0, 1, 0, 0, 0, 0, 0};
    for (const Bytes& piece : {chunk("fmt ", format), chunk("fact", {0x80, 0xB4, 0, 0})})
        body.insert(body.end(), piece.begin(), piece.end());
    for (const auto& [id, bytes] : before) {
        const Bytes piece = chunk(id, bytes);
        body.insert(body.end(), piece.begin(), piece.end());
    }
    const Bytes data = chunk("data", stream);
    body.insert(body.end(), data.begin(), data.end());
    for (const auto& [id, bytes] : after) {
        const Bytes piece = chunk(id, bytes);
        body.insert(body.end(), piece.begin(), piece.end());
    }
    Bytes riff = chunk("RIFF", body);
    return riff;
}

// What a repair of `damaged` made, through the steps the front ends take.
struct Repaired {
    RepairStart start;
    Bytes copy;
    RepairProof proof;
};

class FileRepairTest : public ::testing::Test {
protected:
    Repaired repair(const Bytes& damaged) {
        const std::string original = folder.write("original.mp3", damaged);
        InputFile file(original);
        Repaired result{*planFileRepair(file, false, {}), {}, {}};
        if (result.start.plan.empty())
            return result;
        MemorySink sink;
        EXPECT_TRUE(writeRepairedCopy(file, result.start.plan, sink, {}));
        result.copy = sink.bytes();
        InputFile copy(folder.write("copy.mp3", result.copy));
        result.proof = proveRepair(copy, file, result.start, false, {});
        // The front ends' way, all in one, into a file that has no name yet: the same copy, the
        // same proof.
        TemporaryFile temporary(folder.path().string(), "copy.mp3");
        const RepairProof inOne = writeAndProveCopy(file, result.start, temporary, 0644, false, {});
        EXPECT_EQ(inOne.holds, result.proof.holds) << inOne.failure;
        EXPECT_EQ(inOne.fault, result.proof.fault);
        EXPECT_TRUE(readAll(temporary.readablePath()) == result.copy);
        return result;
    }

    TempFolder folder;
};

std::vector<std::string_view> codesOf(const RepairPlan& plan) {
    std::vector<std::string_view> codes;
    for (const RepairAction& action : plan.actions)
        codes.push_back(repairCodeName(action.code));
    return codes;
}

std::vector<std::string_view> leftCodes(const RepairPlan& plan) {
    std::vector<std::string_view> codes;
    for (const UnrepairedFinding& finding : plan.notRepaired)
        codes.push_back(finding.code);
    return codes;
}

// A damaged file, what its plan does, and what a perfect repair gives back.
struct DamageCase {
    const char* name;
    std::function<Bytes()> damaged;
    std::vector<std::string_view> actions;
    std::vector<std::string_view> notRepaired;
    std::function<Bytes()> healthy; // the copy byte for byte; empty where it differs (see the tests)
};

const Bytes& lameVbr() {
    static const Bytes bytes = fixture("stream/lame_vbr_v2.mp3"); // Xing + LAME tag, 24 frames
    return bytes;
}
const Bytes& lameCbrTagged() {
    static const Bytes bytes = fixture("stream/lame_id3v2_id3v1.mp3"); // ID3v2.3, Info, ID3v1.1
    return bytes;
}
const Bytes& twolame() {
    static const Bytes bytes = fixture("encoders/twolame_44100_stereo_128_crc.mp2");
    return bytes;
}
const Bytes& ffmpegMono() {
    static const Bytes bytes = fixture("encoders/ffmpeg_lame_44100_mono_cbr64_noid3.mp3");
    return bytes;
}
const Bytes& mpeg25() {
    static const Bytes bytes = fixture("stream/lame_mpeg25_12000_vbr_mono.mp3");
    return bytes;
}

// Inserts `junk` before frame `index` of a bare stream.
Bytes junkBeforeFrame(const Bytes& stream, std::size_t index, const Bytes& junk) {
    const auto at = static_cast<std::ptrdiff_t>(frameOffset(stream, index));
    Bytes out(stream.begin(), stream.begin() + at);
    out.insert(out.end(), junk.begin(), junk.end());
    out.insert(out.end(), stream.begin() + at, stream.end());
    return out;
}

const Bytes Junk = filled(300, 0x5A);

const DamageCase DamageCases[] = {
    {"HealthyLame", [] { return lameVbr(); }, {}, {}, {}},
    {"HealthyTwolame", [] { return twolame(); }, {}, {}, {}},
    {"JunkAtTheStartBehindTheTag",
     [] {
         const Bytes tag = id3v2Tag();
         return joined({tag, Junk, lameVbr(), id3v1Tag()});
     },
     {"drop-leading-junk"},
     {},
     [] {
         return joined({id3v2Tag(), lameVbr(), id3v1Tag()});
     }},
    {"JunkBetweenFramesLame",
     [] {
         return joined({id3v2Tag(), junkBeforeFrame(lameVbr(), 9, Junk), id3v1Tag()});
     },
     {"drop-junk"},
     {},
     [] {
         return joined({id3v2Tag(), lameVbr(), id3v1Tag()});
     }},
    {"JunkBetweenFramesTwolame",
     [] { return junkBeforeFrame(twolame(), 4, Junk); },
     {"drop-junk"},
     {},
     [] {
         return twolame();
     }},
    {"JunkBetweenFramesMpeg25",
     [] { return junkBeforeFrame(mpeg25(), 5, Junk); },
     {"drop-junk"},
     {},
     [] {
         return mpeg25();
     }},
    {"JunkAtTheEndBeforeTheTag",
     [] {
         return joined({withoutLast(lameCbrTagged(), 128), Junk, id3v1Tag()});
     },
     {"drop-trailing-junk"},
     {},
     [] {
         return joined({withoutLast(lameCbrTagged(), 128), id3v1Tag()});
     }},
    {"XingCountsOff",
     [] {
         Bytes bytes = lameVbr();
         putBigEndian(bytes, 44, bigEndian(bytes, 44) + 7);
         putBigEndian(bytes, 48, bigEndian(bytes, 48) + 999);
         return bytes;
     },
     {"rewrite-info-frame"},
     {},
     [] {
         return lameVbr();
     }},
    {"XingCountsItself",
     [] {
         Bytes bytes = ffmpegMono();
         // Info at 4 + 17 in MPEG 1 mono: frames at 29.
         putBigEndian(bytes, 29, bigEndian(bytes, 29) + 1);
         return bytes;
     },
     {"rewrite-info-frame"},
     {},
     [] {
         return ffmpegMono();
     }},
    // The VBRI frame counts itself, as Fraunhofer's encoder writes it: the copy keeps the count.
    {"VbriCountsItselfKeepsItsCount",
     [] { return junkBeforeFrame(fixture("check/vbri_counts_itself.mp3"), 9, Junk); },
     {"drop-junk"},
     {},
     [] {
         return fixture("check/vbri_counts_itself.mp3");
     }},
    {"MpegInRiffWithId3Chunk",
     [] {
         return riffAround(lameVbr(), {{"id3 ", id3v2Tag()}});
     },
     {"unwrap-riff"},
     {},
     [] {
         return joined({id3v2Tag(), lameVbr()});
     }},
    {"MpegInRiffWithAListChunkStays",
     [] {
         return riffAround(lameVbr(), {}, {{"LIST", Bytes(8, 'x')}});
     },
     {},
     {"riff-wrapped"},
     {}},
    {"JunkHoldingATagIsKept",
     [] {
         const Bytes tag = id3v2Tag();
         return junkBeforeFrame(lameVbr(), 9, joined({Junk, tag}));
     },
     // The junk stays in the stream, and the Xing frame's byte count takes it in.
     {"rewrite-info-frame"},
     {"sync-loss"},
     {}},
    {"FailedCrcIsKeptAndTold",
     [] {
         Bytes stream = twolame();
         // A bit of the bit allocation of frame 3, which its CRC covers.
         stream[frameOffset(stream, 3) + 7] ^= 0x10;
         return joined({filled(100, 0x33), stream});
     },
     {"drop-leading-junk"},
     {"crc-mismatch"},
     {}},
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamageTest : public FileRepairTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, PlansTheRepairAndTheCopyIsProven) {
    const DamageCase& c = GetParam();
    const Repaired repaired = repair(c.damaged());
    EXPECT_EQ(codesOf(repaired.start.plan), c.actions);
    EXPECT_EQ(leftCodes(repaired.start.plan), c.notRepaired);
    if (c.actions.empty()) {
        EXPECT_TRUE(repaired.start.plan.pieces.empty());
        return;
    }
    EXPECT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    EXPECT_EQ(static_cast<std::int64_t>(repaired.copy.size()), repaired.start.plan.copySize);
    if (c.healthy) {
        EXPECT_TRUE(repaired.copy == c.healthy()) << "the copy is not the healthy original";
    }
}

// A repaired copy is what the repair makes of the file: repaired again, it needs nothing.
TEST_P(DamageTest, ASecondRepairOfTheCopyFindsNothingToDo) {
    const Repaired repaired = repair(GetParam().damaged());
    if (repaired.start.plan.empty())
        return;
    ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    const Repaired again = repair(repaired.copy);
    EXPECT_EQ(codesOf(again.start.plan), std::vector<std::string_view>{});
}

INSTANTIATE_TEST_SUITE_P(Damage, DamageTest, ::testing::ValuesIn(DamageCases), caseName<DamageCase>);

// The last frame of a VBR stream cut short: the copy ends with the frame before it, and its info
// frame counts the frames that are there, with a LAME tag whose CRCs hold and whose other fields
// are the encoder's.
TEST_F(FileRepairTest, ACutLastFrameGoesAndTheInfoFrameCountsWhatIsLeft) {
    const Bytes& healthy = lameVbr();
    const std::vector<FileFrame> frames = framesOf(healthy);
    const Bytes damaged(healthy.begin(), healthy.end() - 100);
    const Repaired repaired = repair(damaged);
    EXPECT_EQ(codesOf(repaired.start.plan),
              (std::vector<std::string_view>{"rewrite-info-frame", "drop-truncated-frame"}));
    EXPECT_TRUE(repaired.start.plan.notRepaired.empty());
    ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    EXPECT_EQ(repaired.proof.check.verdict, Verdict::Ok);

    const Bytes& copy = repaired.copy;
    const std::size_t lastKept = frames[frames.size() - 2].offset + frames[frames.size() - 2].bytes.size();
    ASSERT_EQ(copy.size(), lastKept);
    // The audio frames byte for byte; the info frame alone changed.
    const std::size_t info = frames[0].bytes.size();
    EXPECT_TRUE(std::equal(copy.begin() + static_cast<std::ptrdiff_t>(info), copy.end(),
                           healthy.begin() + static_cast<std::ptrdiff_t>(info)));
    EXPECT_EQ(bigEndian(copy, 44), bigEndian(healthy, 44) - 1); // frames
    EXPECT_EQ(bigEndian(copy, 48), lastKept);                   // bytes
    // LAME tag after "Xing", flags, frames, bytes, 100 bytes of seek table and quality: at 156.
    constexpr std::size_t Lame = 156;
    EXPECT_EQ(bigEndian(copy, Lame + 28), lastKept); // music length
    const auto stored16 = [&copy](std::size_t at) {
        return static_cast<std::uint16_t>(copy[at] << 8 | copy[at + 1]);
    };
    EXPECT_EQ(stored16(Lame + 32),
              crc16Arc(std::span(copy).subspan(info)));                         // music CRC
    EXPECT_EQ(stored16(Lame + 34), crc16Arc(std::span(copy).first(Lame + 34))); // tag CRC
    // ReplayGain, lowpass, name, the delay (the first 12 bits at byte 21 of the tag): as the
    // encoder wrote them. The padding (the next 12 bits) shrinks by the cut frame's 1152 samples,
    // not below 0, so that gapless players play the frames kept whole: LAME padded this stream by
    // 612 samples, fewer than a frame.
    EXPECT_TRUE(std::equal(copy.begin() + Lame, copy.begin() + Lame + 22, healthy.begin() + Lame));
    EXPECT_EQ(healthy[Lame + 22] & 0xF0, copy[Lame + 22] & 0xF0);
    EXPECT_EQ((healthy[Lame + 22] & 0x0F) << 8 | healthy[Lame + 23], 612);
    EXPECT_EQ((copy[Lame + 22] & 0x0F) << 8 | copy[Lame + 23], 0);
    EXPECT_TRUE(std::equal(copy.begin() + Lame + 24, copy.begin() + Lame + 28, healthy.begin() + Lame + 24));
}

// What happened to the audio frames a LAME tag's music CRC covers, and what the repair does with
// the CRC: frames lost at the end, or frames added after the encoder's (a concatenation, where the
// CRC of the frames the encoder counted still holds), take it anew with the music length; bytes
// changed in the frames the encoder counted keep it, to say so.
struct MusicCrcCase {
    const char* name;
    std::function<Bytes()> damaged;
    bool retaken;
    const char* reason; // in the rewrite's reason where taken anew, else in the finding left's
    int padding;        // the LAME tag's padding in the copy (612 as LAME wrote it)
};

// The audio frames of the VBR stream, without its Xing frame: a second encode of the same kind.
Bytes lameVbrAudio() {
    const std::size_t info = framesOf(lameVbr())[0].bytes.size();
    return {lameVbr().begin() + static_cast<std::ptrdiff_t>(info), lameVbr().end()};
}

// One byte of the main data of audio frame `index` (frame 0 being the Xing frame) flipped.
Bytes changedInFrame(Bytes stream, std::size_t index) {
    stream[frameOffset(stream, index) + 100] ^= 0x01;
    return stream;
}

const MusicCrcCase MusicCrcCases[] = {
    {"FramesLostAtTheEnd", [] { return withoutLast(lameVbr(), 100); }, true,
     "music CRC (1 of the 24 frames the encoder counted are lost)", 0},
    {"FramesAdded",
     [] {
         return joined({lameVbr(), lameVbrAudio()});
     },
     true,
     "music CRC (the 24 frames the encoder counted are its own, and 24 more follow them: a concatenation)",
     0},
    {"BytesChanged", [] { return junkBeforeFrame(changedInFrame(lameVbr(), 5), 9, Junk); }, false,
     "the 24 frames the encoder counted are there, and their music CRC fails: the audio bytes changed", 612},
    {"FramesAddedAndBytesChanged",
     [] {
         return joined({changedInFrame(lameVbr(), 5), lameVbrAudio()});
     },
     false, "the 24 frames the encoder counted are there, and their music CRC fails: the audio bytes changed",
     0},
};

class MusicCrcTest : public FileRepairTest, public ::testing::WithParamInterface<MusicCrcCase> {};

TEST_P(MusicCrcTest, SaysWhatHappenedToTheFramesItCovers) {
    const MusicCrcCase& c = GetParam();
    const Repaired repaired = repair(c.damaged());
    ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    const RepairPlan& plan = repaired.start.plan;
    const auto rewrite =
        std::find_if(plan.actions.begin(), plan.actions.end(),
                     [](const RepairAction& action) { return action.code == RepairCode::RewriteInfoFrame; });
    const auto left =
        std::find_if(plan.notRepaired.begin(), plan.notRepaired.end(),
                     [](const UnrepairedFinding& finding) { return finding.code == "music-crc-mismatch"; });
    // LAME tag after "Xing", flags, frames, bytes, 100 bytes of seek table and quality: at 156.
    constexpr std::size_t Lame = 156;
    const Bytes& copy = repaired.copy;
    const auto stored16 = [&copy](std::size_t at) {
        return static_cast<std::uint16_t>(copy[at] << 8 | copy[at + 1]);
    };
    const std::size_t info = framesOf(copy)[0].bytes.size();
    const std::uint16_t framesCrc = crc16Arc(std::span(copy).subspan(info, copy.size() - info));
    if (c.retaken) {
        ASSERT_NE(rewrite, plan.actions.end());
        EXPECT_NE(rewrite->reasonText().find(c.reason), std::string::npos) << rewrite->reasonText();
        EXPECT_EQ(left, plan.notRepaired.end());
        EXPECT_EQ(stored16(Lame + 32), framesCrc);
        EXPECT_EQ(bigEndian(copy, Lame + 28), copy.size()); // music length: the whole stream
        EXPECT_EQ(repaired.proof.check.find("music-crc-mismatch"), nullptr);
    } else {
        ASSERT_NE(left, plan.notRepaired.end());
        EXPECT_NE(left->reasonText().find(c.reason), std::string::npos) << left->reasonText();
        EXPECT_EQ(stored16(Lame + 32),
                  static_cast<std::uint16_t>(lameVbr()[Lame + 32] << 8 | lameVbr()[Lame + 33]));
        EXPECT_NE(repaired.proof.check.find("music-crc-mismatch"), nullptr);
    }
    EXPECT_EQ((copy[Lame + 22] & 0x0F) << 8 | copy[Lame + 23], c.padding);
    EXPECT_EQ(stored16(Lame + 34), crc16Arc(std::span(copy).first(Lame + 34))); // the tag's own CRC holds
}

TEST_P(MusicCrcTest, ASecondRepairOfTheCopyFindsNothingToDo) {
    const Repaired repaired = repair(GetParam().damaged());
    ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    EXPECT_EQ(codesOf(repair(repaired.copy).start.plan), std::vector<std::string_view>{});
}

INSTANTIATE_TEST_SUITE_P(MusicCrc, MusicCrcTest, ::testing::ValuesIn(MusicCrcCases), caseName<MusicCrcCase>);

// A VBR stream whose Xing frame was stripped gets one of its own kind before its first frame,
// with its counts and a seek table, and no invented LAME tag.
TEST_F(FileRepairTest, AStrippedXingFrameIsMadeAnew) {
    for (const Bytes* healthy : {&lameVbr(), &mpeg25()}) {
        const std::vector<FileFrame> frames = framesOf(*healthy);
        const Bytes stripped(healthy->begin() + static_cast<std::ptrdiff_t>(frames[0].bytes.size()),
                             healthy->end());
        const Repaired repaired = repair(stripped);
        ASSERT_EQ(codesOf(repaired.start.plan), std::vector<std::string_view>{"add-info-frame"});
        ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
        const StreamInfo& copy = repaired.proof.stream;
        ASSERT_TRUE(copy.info);
        EXPECT_EQ(copy.info->type, "Xing");
        EXPECT_EQ(copy.info->frames, frames.size() - 1);
        EXPECT_EQ(copy.info->bytes, repaired.copy.size());
        EXPECT_TRUE(copy.info->toc);
        EXPECT_FALSE(copy.encoder);
        EXPECT_EQ(copy.firstFrame.samplingRate, frames[1].shape.samplingRate);
        EXPECT_EQ(copy.frames, static_cast<std::int64_t>(frames.size() - 1));
        // Every audio frame follows the new one as it stood.
        const std::size_t added = repaired.copy.size() - stripped.size();
        EXPECT_TRUE(std::equal(stripped.begin(), stripped.end(),
                               repaired.copy.begin() + static_cast<std::ptrdiff_t>(added)));
    }
}

// Runs of frames between bits of junk, and a lone last frame after junk, are frames: the copy drops
// the 3-byte pieces alone and keeps every audio frame mpg123 plays in the original (231 and 21),
// and it is the encoder's stream again, which the check finds nothing in.
TEST_F(FileRepairTest, FramesBetweenBitsOfJunkAreAllKept) {
    struct Case {
        const char* file;
        std::int64_t frames;
        std::size_t drops;
    };
    for (const Case& c : {Case{"check/junk_every_third_frame.mp3", 231, 77},
                          Case{"check/junk_before_last_frame.mp3", 21, 1}}) {
        SCOPED_TRACE(c.file);
        const Bytes damaged = fixture(c.file);
        const Repaired repaired = repair(damaged);
        EXPECT_EQ(codesOf(repaired.start.plan), std::vector<std::string_view>(c.drops, "drop-junk"));
        EXPECT_TRUE(repaired.proof.holds) << repaired.proof.failure;
        EXPECT_EQ(repaired.copy.size(), damaged.size() - 3 * c.drops);
        const StreamInfo copy = probeStream(folder.write("walked.mp3", repaired.copy));
        EXPECT_EQ(copy.frames, c.frames);
        EXPECT_EQ(checkStream(copy).verdict, Verdict::Ok)
            << ::testing::PrintToString(checkStream(copy).findings);
    }
}

// The same where 3 foreign bytes follow the last frame too, before the end of the file: the
// copy is the encoder's own file again, byte for byte (both made from it, see
// tests/data/repair/README.md).
TEST_F(FileRepairTest, FramesBetweenBitsOfJunkToTheEndGiveBackTheEncodersFile) {
    const Bytes encoded = fixture("repair/lame_44100_cbr64_mono_6s.mp3");
    for (const char* file : {"repair/every_third_frame.mp3", "repair/every_frame.mp3"}) {
        SCOPED_TRACE(file);
        const Repaired repaired = repair(fixture(file));
        EXPECT_TRUE(repaired.proof.holds) << repaired.proof.failure;
        EXPECT_EQ(codesOf(repaired.start.plan).back(), "drop-trailing-junk");
        EXPECT_TRUE(repaired.copy == encoded);
    }
}

// A cut inside the stream (a frame of the stream begins inside the frame before) is left: the
// bytes after it would join the frames but not bring back the audio, and hide the cut.
TEST_F(FileRepairTest, JunkAfterACutIsNotDropped) {
    const Bytes& healthy = lameVbr();
    const std::size_t cutFrom = frameOffset(healthy, 10) + 200;
    const std::size_t cutTo = frameOffset(healthy, 11);
    Bytes damaged(healthy.begin(), healthy.begin() + static_cast<std::ptrdiff_t>(cutFrom));
    damaged.insert(damaged.end(), healthy.begin() + static_cast<std::ptrdiff_t>(cutTo), healthy.end());
    const Repaired repaired = repair(damaged);
    const auto left = leftCodes(repaired.start.plan);
    EXPECT_NE(std::find(left.begin(), left.end(), "sync-loss"), left.end());
    const auto actions = codesOf(repaired.start.plan);
    EXPECT_EQ(std::find(actions.begin(), actions.end(), "drop-junk"), actions.end());
}

// After a sync loss the walk confirms a short chain at the end of the audio by the frame cut
// short there: without it, the whole frames before it would be junk in the copy. So it stays
// where the chain stays short in the copy: here the junk before it holds a tag and stays too.
TEST_F(FileRepairTest, ACutFrameThatConfirmsTheFramesBeforeItStays) {
    // A CBR stream: one whole frame after the junk, whose header the cut frame repeats.
    const Bytes healthy = fixture("stream/lame_cbr128.mp3");
    const std::size_t frames = framesOf(healthy).size();
    Bytes damaged = junkBeforeFrame(healthy, frames - 2, joined({Junk, id3v2Tag()}));
    damaged.resize(damaged.size() - 100);
    const Repaired repaired = repair(damaged);
    const auto actions = codesOf(repaired.start.plan);
    EXPECT_EQ(std::find(actions.begin(), actions.end(), "drop-junk"), actions.end());
    EXPECT_EQ(std::find(actions.begin(), actions.end(), "drop-truncated-frame"), actions.end());
    const auto left = leftCodes(repaired.start.plan);
    EXPECT_NE(std::find(left.begin(), left.end(), "truncated-frame"), left.end());
    EXPECT_TRUE(repaired.proof.holds) << repaired.proof.failure;
}

// Where the junk before that short chain goes, the chain joins the frames before it in the copy,
// and the cut frame goes with the junk: the copy is the stream less its cut frame, and a second
// repair of it finds nothing to do (it found the cut frame once the chain was long).
TEST_F(FileRepairTest, ACutFrameAfterAShortChainGoesWhereTheJunkBeforeItGoes) {
    const Bytes healthy = fixture("stream/lame_cbr128.mp3");
    const std::vector<FileFrame> frames = framesOf(healthy);
    Bytes damaged = junkBeforeFrame(healthy, frames.size() - 2, Junk);
    damaged.resize(damaged.size() - 100);
    const Repaired repaired = repair(damaged);
    EXPECT_EQ(codesOf(repaired.start.plan),
              (std::vector<std::string_view>{"rewrite-info-frame", "drop-junk", "drop-truncated-frame"}));
    ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    const std::size_t info = frames[0].bytes.size();
    const std::size_t end = frames.back().offset;
    EXPECT_TRUE(repaired.copy.size() == end &&
                std::equal(repaired.copy.begin() + static_cast<std::ptrdiff_t>(info), repaired.copy.end(),
                           healthy.begin() + static_cast<std::ptrdiff_t>(info)));
    EXPECT_TRUE(repair(repaired.copy).start.plan.empty());
}

// Junk between the info frame and frames cut out of the middle of the stream: the audio starts
// after the junk, in the middle of the encoded stream, as the copy's walk finds it; the junk goes,
// and the LAME tag's delay (576 samples, gone with the first five frames) is 0, its padding as
// LAME wrote it. A second repair finds nothing to do.
TEST_F(FileRepairTest, JunkBeforeAStreamThatStartsInTheMiddleGoes) {
    const std::vector<FileFrame> frames = framesOf(lameVbr());
    const std::span<const std::uint8_t> rest = std::span(lameVbr()).subspan(frames[6].offset);
    const Repaired repaired = repair(joined({frames[0].bytes, Junk, rest}));
    EXPECT_EQ(codesOf(repaired.start.plan),
              (std::vector<std::string_view>{"rewrite-info-frame", "drop-junk"}));
    EXPECT_EQ(leftCodes(repaired.start.plan), std::vector<std::string_view>{"starts-mid-stream"});
    ASSERT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    constexpr std::size_t Lame = 156;
    const Bytes& copy = repaired.copy;
    EXPECT_EQ(copy[Lame + 21] << 4 | copy[Lame + 22] >> 4, 0);       // delay
    EXPECT_EQ((copy[Lame + 22] & 0x0F) << 8 | copy[Lame + 23], 612); // padding
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(),
                           copy.begin() + static_cast<std::ptrdiff_t>(frames[0].bytes.size())));
    EXPECT_EQ(codesOf(repair(copy).start.plan), std::vector<std::string_view>{});
}

// A second witness that shares nothing with the walk: libmpg123 reads what a plan drops in its
// context. LAME's 231 frames with 3 foreign bytes after every third frame, or after every frame
// (as a dump with its packet headers left in): a walk that takes runs of up to three frames
// between junk for junk plans to keep the first three frames, or the first one, and drop the
// rest, and its copy, walked by the same rules, looks as planned. The plan is made here from a
// file whose bytes after those frames are junk to any walk, so that it stands whatever the walk
// makes of the frames; handed to the writer with the damaged file, it is refused before a byte is
// written: libmpg123 reads every frame in the dropped bytes, each followed by the next frame of
// the stream right after it or after the 3 bytes, the last by the 3 bytes and the file's end. The
// same plan for the file it was made from holds.
struct WitnessCase {
    const char* name;
    const char* fixture;
    std::size_t keptFrames; // the info frame and the audio frames before the first foreign bytes
    int frames;             // those libmpg123 finds that the stream goes on after
};

const WitnessCase WitnessCases[] = {
    {"EveryThirdFrame", "repair/every_third_frame.mp3", 4, 228},
    {"EveryFrame", "repair/every_frame.mp3", 2, 230},
};

class WitnessTest : public FileRepairTest, public ::testing::WithParamInterface<WitnessCase> {};

TEST_P(WitnessTest, RefusesAPlanThatDropsFrames) {
    const WitnessCase& c = GetParam();
    const Bytes damaged = fixture(c.fixture);
    const std::vector<FileFrame> first = framesOf(damaged); // up to the first foreign bytes
    ASSERT_EQ(first.size(), c.keptFrames);
    const std::size_t kept = first.back().offset + first.back().bytes.size();
    Bytes junkAfter(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(kept));
    junkAfter.resize(damaged.size(), 0x5A);
    InputFile planned(folder.write("planned.mp3", junkAfter));
    const RepairStart start = *planFileRepair(planned, false, {});
    ASSERT_EQ(codesOf(start.plan),
              (std::vector<std::string_view>{"rewrite-info-frame", "drop-trailing-junk"}));
    ASSERT_EQ(start.plan.actions.back().offset, static_cast<std::int64_t>(kept));

    InputFile original(folder.write("original.mp3", damaged));
    TemporaryFile copy(folder.path().string(), "copy.mp3");
    const RepairProof refused = writeAndProveCopy(original, start, copy, 0644, false, {});
    EXPECT_FALSE(refused.holds);
    EXPECT_EQ(refused.fault, RepairProof::Fault::Witness);
    EXPECT_EQ(refused.failure,
              "libmpg123 reads " + std::to_string(c.frames) +
                  " frames of the stream (MPEG 1 Layer III, 44100 Hz) that the stream goes on "
                  "after, in 1 range the plan drops as junk, the first at " +
                  std::to_string(kept + 3) + " in the " + std::to_string(damaged.size() - kept) +
                  " bytes at " + std::to_string(kept) + ": they are audio, not junk");
    EXPECT_TRUE(readAll(copy.readablePath()).empty());
    EXPECT_EQ(proveRepair(planned, original, start, false, {}).fault, RepairProof::Fault::Witness);

    TemporaryFile good(folder.path().string(), "good.mp3");
    const RepairProof holds = writeAndProveCopy(planned, start, good, 0644, false, {});
    EXPECT_TRUE(holds.holds) << holds.failure;
}

INSTANTIATE_TEST_SUITE_P(Witness, WitnessTest, ::testing::ValuesIn(WitnessCases), caseName<WitnessCase>);

// Junk beside another stream's frames stays with them: without it the other stream would follow
// the stream directly, which decoders take for a change of stream, and the bit reservoir with it.
TEST_F(FileRepairTest, JunkBesideAnotherStreamStays) {
    const Bytes& stream = lameVbr();
    const Bytes& other = mpeg25(); // another version and sampling rate
    const std::size_t at = frameOffset(stream, 12);
    Bytes damaged(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at));
    const Bytes otherFrames(other.begin() + static_cast<std::ptrdiff_t>(frameOffset(other, 1)), other.end());
    for (const Bytes& piece : {Junk, otherFrames, Junk})
        damaged.insert(damaged.end(), piece.begin(), piece.end());
    damaged.insert(damaged.end(), stream.begin() + static_cast<std::ptrdiff_t>(at), stream.end());
    const Repaired repaired = repair(damaged);
    // The Xing frame's byte count takes in what stays.
    EXPECT_EQ(codesOf(repaired.start.plan), std::vector<std::string_view>{"rewrite-info-frame"});
    EXPECT_TRUE(repaired.proof.holds) << repaired.proof.failure;
    const auto left = leftCodes(repaired.start.plan);
    EXPECT_NE(std::find(left.begin(), left.end(), "sync-loss"), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), "stream-changes"), left.end());
}

TEST_F(FileRepairTest, AFileOfAnotherFormatIsNotMended) {
    Bytes wave = riffAround(Bytes(4000, 0), {});
    wave[20] = 1; // PCM
    const Repaired repaired = repair(wave);
    EXPECT_TRUE(repaired.start.plan.empty());
    EXPECT_EQ(leftCodes(repaired.start.plan), std::vector<std::string_view>{"not-mpeg-audio"});
}

// The proof holds the copy against the plan: a copy that lost a byte of audio, or whose tag
// changed, or that the walk finds something new in, does not pass.
TEST_F(FileRepairTest, TheProofFindsACopyThatIsNotWhatThePlanSaid) {
    const Bytes damaged = joined({id3v2Tag(), Junk, lameVbr(), id3v1Tag()});
    const std::string original = folder.write("original.mp3", damaged);
    InputFile file(original);
    const RepairStart start = *planFileRepair(file, false, {});
    MemorySink sink;
    ASSERT_TRUE(writeRepairedCopy(file, start.plan, sink, {}));
    const Bytes good = sink.bytes();
    const std::size_t tag = id3v2Tag().size();
    const auto proofOf = [&](const Bytes& copy) {
        InputFile written(folder.write("copy.mp3", copy));
        return proveRepair(written, file, start, false, {});
    };
    ASSERT_TRUE(proofOf(good).holds);

    Bytes audioChanged = good;
    audioChanged[tag + 1000] ^= 0x01;
    EXPECT_FALSE(proofOf(audioChanged).holds);
    Bytes tagChanged = good;
    tagChanged[tag - 2] ^= 0x01;
    EXPECT_FALSE(proofOf(tagChanged).holds);
    Bytes junkLeft = good;
    junkLeft.insert(junkLeft.begin() + static_cast<std::ptrdiff_t>(tag), Junk.begin(), Junk.end());
    EXPECT_FALSE(proofOf(junkLeft).holds);
    Bytes tagLost(good.begin(), good.end() - 128);
    EXPECT_FALSE(proofOf(tagLost).holds);
}

// The copy's audio is held against the original's: byte for byte, or, where the walk of the
// original took the audio's SHA-256 (--digest), by the copy's SHA-256, which is then its digest.
// One bit of one frame's main data changed in the copy, in either way, is a fault of its audio,
// found before its check (whose music CRC it changes too) is compared.
class AudioWitnessTest : public FileRepairTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AudioWitnessTest, FindsABitChangedInTheCopysFrames) {
    const bool digest = GetParam();
    const Bytes damaged = joined({id3v2Tag(), Junk, lameVbr(), id3v1Tag()});
    InputFile file(folder.write("original.mp3", damaged));
    const RepairStart start = *planFileRepair(file, false, {}, digest);
    ASSERT_EQ(start.stream.audioDigest.has_value(), digest);
    MemorySink sink;
    ASSERT_TRUE(writeRepairedCopy(file, start.plan, sink, {}));
    const auto proofOf = [&](const Bytes& copy) {
        InputFile written(folder.write("copy.mp3", copy));
        return proveRepair(written, file, start, false, {});
    };
    const RepairProof holds = proofOf(sink.bytes());
    ASSERT_TRUE(holds.holds) << holds.failure;
    EXPECT_EQ(holds.stream.audioDigest, start.stream.audioDigest);

    Bytes changed = sink.bytes();
    const std::vector<FileFrame> frames = framesOf(lameVbr());
    changed[id3v2Tag().size() + frames[7].offset + 100] ^= 0x10;
    const RepairProof refused = proofOf(changed);
    EXPECT_FALSE(refused.holds);
    EXPECT_EQ(refused.fault, RepairProof::Fault::Audio) << refused.failure;
}

INSTANTIATE_TEST_SUITE_P(Witness, AudioWitnessTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "Sha256" : "Bytes";
                         });

// ---------------------------------------------------------------------------------------------
// The file the copy is written to.

// The repair answers findings by their codes: a row whose code the check never gives, or two rows
// for one code, would leave a finding to a fall-back that does not fit it.
TEST(FindingAnswers, NameEachCodeOfTheCheckOnce) {
    const std::vector<std::string_view> codes = findingCodes();
    std::vector<std::string_view> answered;
    for (const FindingAnswer& answer : findingAnswers()) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), answer.code), codes.end()) << answer.code;
        EXPECT_FALSE(answer.decided != nullptr && answer.always != nullptr) << answer.code;
        answered.push_back(answer.code);
    }
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(std::adjacent_find(answered.begin(), answered.end()), answered.end());
}

TEST(TemporaryFile, LeavesNothingBehindUnlessCommitted) {
    TempFolder folder;
    {
        TemporaryFile file(folder.path().string(), "a.mp3");
        const Bytes bytes(1000, 7);
        file.write(bytes);
        file.finish(0644);
        EXPECT_EQ(readAll(file.readablePath()), bytes);
    }
    EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(TemporaryFile, CommitsUnderItsNameWithItsPermissionBits) {
    TempFolder folder;
    const std::string target = folder / "a.mp3";
    {
        TemporaryFile file(folder.path().string(), "a.mp3");
        file.write(Bytes(10, 1));
        file.finish(0640);
        file.commit(target, false);
    }
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(readAll(target), Bytes(10, 1));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(TemporaryFile, NeverTakesANameThatExistsUnlessToReplaceIt) {
    TempFolder folder;
    const std::string target = folder.write("a.mp3", Bytes(5, 9));
    {
        TemporaryFile file(folder.path().string(), "a.mp3");
        file.write(Bytes(10, 1));
        file.finish(0644);
        try {
            file.commit(target, false);
            ADD_FAILURE() << "committed over an existing file";
        } catch (const IoError& error) {
            EXPECT_EQ(error.code(), EEXIST);
        }
    }
    EXPECT_EQ(readAll(target), Bytes(5, 9));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.mp3"});
    {
        TemporaryFile file(folder.path().string(), "a.mp3");
        file.write(Bytes(10, 1));
        file.finish(0644);
        file.commit(target, true);
    }
    EXPECT_EQ(readAll(target), Bytes(10, 1));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.mp3"});
}

TEST(TemporaryFile, AFolderThatIsNotThereFails) {
    TempFolder folder;
    EXPECT_THROW(TemporaryFile(folder / "missing", "a.mp3"), IoError);
}

// The open file under another name is still the open file: a symbolic link, a hard link and a
// path through "." all name it; a copy of its bytes does not.
TEST(TemporaryFile, SameFileKnowsAFileByItsInode) {
    TempFolder folder;
    const std::string file = folder.write("a.mp3", Bytes(5, 9));
    const std::string copy = folder.write("b.mp3", Bytes(5, 9));
    std::filesystem::create_symlink(file, folder / "link.mp3");
    addName(file, folder / "hard.mp3");
    EXPECT_TRUE(sameFile(file, file));
    EXPECT_TRUE(sameFile(file, folder / "link.mp3"));
    EXPECT_TRUE(sameFile(folder / "hard.mp3", file));
    EXPECT_TRUE(sameFile(file, folder / "./a.mp3"));
    EXPECT_FALSE(sameFile(file, copy));
    EXPECT_FALSE(sameFile(file, folder / "missing.mp3"));
    EXPECT_FALSE(sameFile(folder / "missing.mp3", folder / "missing.mp3"));
}

} // namespace
