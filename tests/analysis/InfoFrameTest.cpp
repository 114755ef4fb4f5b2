// Reading the Xing/Info, VBRI and LAME tags in a stream's first frame: real first frames from
// lame and ffmpeg against what mutagen, mediainfo and ffprobe read in them (tests/data/README.md),
// and frames built here to reach every field, layout and damage.

#include "analysis/tags/InfoFrame.h"

#include "analysis/format/FrameCrc.h"
#include "tests/analysis/CaseName.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

// Headers of Layer III frames in the layouts whose side information differs in size, and of
// the other layers. All without padding.
constexpr std::uint32_t Mpeg1Stereo = 0xFFFB9000;    // 128 kbit/s, 44100 Hz, 417 bytes, side info 32
constexpr std::uint32_t Mpeg1StereoCrc = 0xFFFA9000; // the same with a CRC
constexpr std::uint32_t Mpeg1Mono = 0xFFFB90C0;      // side info 17
constexpr std::uint32_t Mpeg2Stereo = 0xFFF38000;    // 64 kbit/s, 22050 Hz, 208 bytes, side info 17
constexpr std::uint32_t Mpeg2Mono = 0xFFF380C0;      // side info 9
constexpr std::uint32_t Mpeg2MonoCrc = 0xFFF280C0;
constexpr std::uint32_t Mpeg25Mono = 0xFFE380C0; // 64 kbit/s, 11025 Hz, 417 bytes, side info 9
constexpr std::uint32_t Layer2Stereo = 0xFFFD9000;
constexpr std::uint32_t Layer1Stereo = 0xFFFF9000;

FrameShape shapeOf(std::uint32_t header) {
    return frameShapeOf(header).value();
}

// A frame of the length its header gives, zero after the header, into which a test writes tags.
class FrameImage {
public:
    explicit FrameImage(std::uint32_t header)
        : shape_(shapeOf(header))
        , bytes_(static_cast<std::size_t>(shape_.length)) {
        putNumber(0, header, 4);
    }

    const FrameShape& shape() const { return shape_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

    // Writes the `size` low bytes of `value` big-endian at `offset`; returns the offset after them.
    std::size_t putNumber(std::size_t offset, std::uint32_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> 8 * (size - 1 - i));
        return offset + size;
    }

    std::size_t putText(std::size_t offset, std::string_view text) {
        for (const char c : text)
            bytes_.at(offset++) = static_cast<std::uint8_t>(c);
        return offset;
    }

private:
    FrameShape shape_;
    std::vector<std::uint8_t> bytes_;
};

// Where lame, ffmpeg and mutagen put the Xing tag: 4 + side-information bytes from the header.
std::size_t xingOffset(const FrameShape& shape) {
    return 4 + static_cast<std::size_t>(sideInfoSize(shape));
}

struct XingFields {
    std::string_view id = "Xing";
    std::uint32_t flags = 0xF;
    std::uint32_t frames = 1234;
    std::uint32_t bytes = 567890;
    std::uint32_t quality = 78;
};

// Writes the tag and the fields its flags name; returns the offset after them.
std::size_t putXing(FrameImage& frame, std::size_t at, const XingFields& xing) {
    at = frame.putText(at, xing.id);
    at = frame.putNumber(at, xing.flags, 4);
    if (xing.flags & 1)
        at = frame.putNumber(at, xing.frames, 4);
    if (xing.flags & 2)
        at = frame.putNumber(at, xing.bytes, 4);
    if (xing.flags & 4)
        for (int percent = 0; percent < 100; ++percent)
            at = frame.putNumber(at, static_cast<std::uint32_t>(percent * 255 / 99), 1);
    if (xing.flags & 8)
        at = frame.putNumber(at, xing.quality, 4);
    return at;
}

struct LameFields {
    std::string_view name = "LAME3.100"; // up to 9 bytes, NULs after a shorter one
    std::uint8_t revisionAndMethod = 0x04;
    std::uint8_t lowpass = 185;
    std::uint32_t delay = 576;
    std::uint32_t padding = 1404;
    bool rightCrc = true;
};

constexpr std::size_t LameSize = 36;

// Writes the 36-byte extension at `at` with its tag CRC over the frame's bytes before that CRC.
std::size_t putLame(FrameImage& frame, std::size_t at, const LameFields& lame) {
    frame.putText(at, lame.name);
    frame.putNumber(at + 9, lame.revisionAndMethod, 1);
    frame.putNumber(at + 10, lame.lowpass, 1);
    frame.putNumber(at + 21, lame.delay << 12 | lame.padding, 3);
    const std::size_t crcAt = at + 34;
    const std::uint16_t crc = lameTagCrc(std::span(frame.bytes()).first(crcAt));
    frame.putNumber(crcAt, lame.rightCrc ? crc : crc ^ 1u, 2);
    return at + LameSize;
}

struct VbriFields {
    std::uint32_t version = 1;
    std::uint32_t quality = 75;
    std::uint32_t bytes = 1000000;
    std::uint32_t frames = 3000;
    std::uint32_t entries = 10;
    std::uint32_t entrySize = 2;
};

// Writes VBRI 32 bytes after the header and a seek table of entries * entrySize bytes when the
// frame holds it; returns the offset after the table.
std::size_t putVbri(FrameImage& frame, const VbriFields& vbri) {
    std::size_t at = frame.putText(36, "VBRI");
    at = frame.putNumber(at, vbri.version, 2);
    at = frame.putNumber(at, 1000, 2); // delay, a 16-bit float nobody reads
    at = frame.putNumber(at, vbri.quality, 2);
    at = frame.putNumber(at, vbri.bytes, 4);
    at = frame.putNumber(at, vbri.frames, 4);
    at = frame.putNumber(at, vbri.entries, 2);
    at = frame.putNumber(at, 1, 2); // scale
    at = frame.putNumber(at, vbri.entrySize, 2);
    at = frame.putNumber(at, 100, 2); // frames per entry
    const std::size_t end = at + std::size_t{vbri.entries} * vbri.entrySize;
    for (; at < std::min(end, frame.bytes().size()); ++at)
        frame.bytes()[at] = 0x40;
    return end;
}

// ---------------------------------------------------------------------------------------------
// Real first frames.

struct RealFrame {
    const char* name;
    const char* file;
    InfoTag info;
    std::optional<EncoderTag> encoder;
};

// frames, bytes and quality as mutagen's XingHeader reads them; name, VBR method, lowpass,
// delay and padding as mutagen's LAMEHeader and mediainfo --Details=1 read them (for ffmpeg's
// "Lavc" extension, which both pass over, delay and padding as ffprobe -v debug prints them).
const RealFrame RealFrames[] = {
    {"LameCbrInfo",
     "frames/lame_cbr_info.mp3",
     {"Info", 40, 17135, true, 57},
     EncoderTag{"LAME3.100", "CBR", 17000, 576, 1404, true, 17135, 0x88FE}},
    {"LameVbrXing",
     "frames/lame_vbr_xing.mp3",
     {"Xing", 40, 7831, true, 80},
     EncoderTag{"LAME3.100", "VBR mtrh", 18500, 576, 1404, true, 7831, 0x7A1B}},
    // MPEG 2 mono with a CRC: Xing at byte 13 (4 + 9), over the side information's last 2 bytes.
    {"LameVbrMpeg2MonoCrc",
     "frames/lame_vbr_mono_crc_xing.mp3",
     {"Xing", 41, 3408, true, 80},
     EncoderTag{"LAME3.100", "VBR mtrh", 11000, 576, 990, true, 3408, 0xEE71}},
    {"FfmpegCbrInfo",
     "frames/ffmpeg_cbr_info.mp3",
     {"Info", 40, 17135, true, 0},
     EncoderTag{"Lavc59.37", "unknown", std::nullopt, 576, 1404, true, 17135, 0x88FE}},
    // MPEG 1 stereo with a CRC: Xing at byte 36 as without one.
    {"LameCbrStereoCrc",
     "l3_44100_128_stereo_crc.mp3",
     {"Info", 5, 2506, true, 57},
     EncoderTag{"LAME3.100", "CBR", 17000, 576, 774, true, 2506, 0xE802}},
};

// The first frame of a file: as many bytes as its header says.
std::vector<std::uint8_t> firstFrame(const std::string& file, FrameShape& shape) {
    std::vector<std::uint8_t> bytes = readAll(DataFolder + "/" + file);
    shape = frameShapeOf(headerWord(bytes.data())).value();
    bytes.resize(static_cast<std::size_t>(shape.length));
    return bytes;
}

class RealFrameTest : public ::testing::TestWithParam<RealFrame> {};

TEST_P(RealFrameTest, ReadsWhatOtherToolsRead) {
    FrameShape shape;
    const std::vector<std::uint8_t> frame = firstFrame(GetParam().file, shape);
    const InfoFrameTags tags = parseInfoFrame(frame, shape);
    EXPECT_EQ(tags.info, GetParam().info);
    EXPECT_EQ(tags.encoder, GetParam().encoder);
}

INSTANTIATE_TEST_SUITE_P(Encoders, RealFrameTest, ::testing::ValuesIn(RealFrames), caseName<RealFrame>);

// lame -t writes no info frame: its first frame is audio.
TEST(InfoFrame, AudioFrameHasNoTags) {
    FrameShape shape;
    const std::vector<std::uint8_t> frame = firstFrame("l3_44100_128_joint.mp3", shape);
    const InfoFrameTags tags = parseInfoFrame(frame, shape);
    EXPECT_FALSE(tags.info);
    EXPECT_FALSE(tags.encoder);
}

// ---------------------------------------------------------------------------------------------
// Built frames: where the Xing tag stands.

struct PlaceCase {
    const char* name;
    std::uint32_t header;
    std::size_t xingAt;
};

const PlaceCase PlaceCases[] = {
    {"Mpeg1Stereo", Mpeg1Stereo, 36}, {"Mpeg1StereoCrc", Mpeg1StereoCrc, 36},
    {"Mpeg1Mono", Mpeg1Mono, 21},     {"Mpeg2Stereo", Mpeg2Stereo, 21},
    {"Mpeg2Mono", Mpeg2Mono, 13},     {"Mpeg2MonoCrc", Mpeg2MonoCrc, 13},
    {"Mpeg25Mono", Mpeg25Mono, 13},
};

class XingPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(XingPlaceTest, FoundAfterTheSideInformationOnly) {
    const PlaceCase& c = GetParam();
    ASSERT_EQ(xingOffset(shapeOf(c.header)), c.xingAt);
    for (const std::size_t at :
         {std::size_t{13}, std::size_t{15}, std::size_t{21}, std::size_t{36}, std::size_t{38}}) {
        FrameImage frame(c.header);
        putLame(frame, putXing(frame, at, {}), {});
        const InfoFrameTags tags = parseInfoFrame(frame.bytes(), frame.shape());
        EXPECT_EQ(tags.info.has_value(), at == c.xingAt) << "Xing at " << at;
        EXPECT_EQ(tags.encoder.has_value(), at == c.xingAt) << "Xing at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, XingPlaceTest, ::testing::ValuesIn(PlaceCases), caseName<PlaceCase>);

TEST(InfoFrame, OtherLayersAreNotLookedInto) {
    for (const std::uint32_t header : {Layer2Stereo, Layer1Stereo}) {
        FrameImage frame(header);
        putLame(frame, putXing(frame, 36, {}), {});
        EXPECT_FALSE(parseInfoFrame(frame.bytes(), frame.shape()).info);
        FrameImage vbri(header);
        putVbri(vbri, {});
        EXPECT_FALSE(parseInfoFrame(vbri.bytes(), vbri.shape()).info);
    }
}

// ---------------------------------------------------------------------------------------------
// Xing fields.

struct XingCase {
    const char* name;
    XingFields fields;
    InfoTag expected;
};

const XingCase XingCases[] = {
    {"AllFields", {}, {"Xing", 1234, 567890, true, 78}},
    {"Info", {"Info"}, {"Info", 1234, 567890, true, 78}},
    {"NoFields", {"Xing", 0}, {"Xing", std::nullopt, std::nullopt, false, std::nullopt}},
    {"FramesOnly", {"Xing", 1}, {"Xing", 1234, std::nullopt, false, std::nullopt}},
    {"BytesAndQuality", {"Xing", 2 | 8}, {"Xing", std::nullopt, 567890, false, 78}},
    {"TocOnly", {"Xing", 4}, {"Xing", std::nullopt, std::nullopt, true, std::nullopt}},
    // Counts as they stand, even where they cannot be true.
    {"ZeroFrames", {"Xing", 3, 0, 0}, {"Xing", 0, 0, false, std::nullopt}},
    {"MaxFrames", {"Xing", 3, 0xFFFFFFFF, 0xFFFFFFFF}, {"Xing", 0xFFFFFFFF, 0xFFFFFFFF, false, std::nullopt}},
    {"QualityAboveInt",
     {"Xing", 8, 0, 0, 0x80000000},
     {"Xing", std::nullopt, std::nullopt, false, std::nullopt}},
    {"QualityLargestInt",
     {"Xing", 8, 0, 0, 0x7FFFFFFF},
     {"Xing", std::nullopt, std::nullopt, false, 0x7FFFFFFF}},
    // Bits beyond the four fields announce nothing that is read.
    {"UnknownFlags", {"Xing", 0xFFFFFFF1}, {"Xing", 1234, std::nullopt, false, std::nullopt}},
};

class XingFieldTest : public ::testing::TestWithParam<XingCase> {};

TEST_P(XingFieldTest, ReadsTheFlaggedFields) {
    FrameImage frame(Mpeg1Stereo);
    const std::size_t end = putXing(frame, 36, GetParam().fields);
    putLame(frame, end, {});
    const InfoFrameTags tags = parseInfoFrame(frame.bytes(), frame.shape());
    EXPECT_EQ(tags.info, GetParam().expected);
    // The extension is looked for right after the fields that the flags name.
    ASSERT_TRUE(tags.encoder);
    EXPECT_EQ(tags.encoder->name, "LAME3.100");
    EXPECT_TRUE(tags.encoder->tagCrcOk);
}

INSTANTIATE_TEST_SUITE_P(Flags, XingFieldTest, ::testing::ValuesIn(XingCases), caseName<XingCase>);

// A span cut anywhere: the Xing tag only when all its flagged fields are inside, the extension
// only when all its 36 bytes are. Cut inside the seek table, the flags promise bytes that are not
// there: no tag at all.
TEST(InfoFrame, TruncatedSpans) {
    for (const std::uint32_t header : {Mpeg1Stereo, Mpeg2Mono}) {
        FrameImage frame(header);
        const std::size_t xingEnd = putXing(frame, xingOffset(frame.shape()), {});
        const std::size_t lameEnd = putLame(frame, xingEnd, {});
        for (std::size_t size = 0; size <= lameEnd; ++size) {
            // A copy of exactly `size` bytes, so that a sanitizer sees any read past it.
            const std::vector<std::uint8_t> cut(frame.bytes().begin(),
                                                frame.bytes().begin() + static_cast<std::ptrdiff_t>(size));
            const InfoFrameTags tags = parseInfoFrame(cut, frame.shape());
            EXPECT_EQ(tags.info.has_value(), size >= xingEnd) << size << " bytes";
            EXPECT_EQ(tags.encoder.has_value(), size >= lameEnd) << size << " bytes";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The LAME extension.

struct LameCase {
    const char* name;
    LameFields fields;
    std::optional<EncoderTag> expected;
};

using namespace std::string_view_literals;

const LameCase LameCases[] = {
    {"Lame", {}, EncoderTag{"LAME3.100", "VBR mtrh", 18500, 576, 1404, true}},
    {"OlderLame", {"LAME3.99r", 0x03}, EncoderTag{"LAME3.99r", "VBR rh", 18500, 576, 1404, true}},
    // What Debian's ffmpeg 5.1 writes: from libmp3lame, on copying an mp3 stream, with
    // -fflags +bitexact.
    {"FfmpegEncoding", {"Lavc59.37", 0}, EncoderTag{"Lavc59.37", "unknown", 18500, 576, 1404, true}},
    {"FfmpegCopy", {"Lavf\0\0\0\0\0"sv, 0}, EncoderTag{"Lavf", "unknown", 18500, 576, 1404, true}},
    {"FfmpegBitexact", {"Lavf lame", 0}, EncoderTag{"Lavf lame", "unknown", 18500, 576, 1404, true}},
    {"TrailingBlanksCut", {"LAME3.9  ", 1}, EncoderTag{"LAME3.9", "CBR", 18500, 576, 1404, true}},
    {"TrailingBlanksAndNuls", {"GOGO \0\0\0\0"sv, 1}, EncoderTag{"GOGO", "CBR", 18500, 576, 1404, true}},
    {"Revision1", {"LAME3.100", 0x12}, EncoderTag{"LAME3.100", "ABR", 18500, 576, 1404, true}},
    {"NoLowpass", {"LAME3.100", 0x01, 0}, EncoderTag{"LAME3.100", "CBR", std::nullopt, 576, 1404, true}},
    {"LowestLowpass", {"LAME3.100", 0x01, 1}, EncoderTag{"LAME3.100", "CBR", 100, 576, 1404, true}},
    {"HighestLowpass", {"LAME3.100", 0x01, 255}, EncoderTag{"LAME3.100", "CBR", 25500, 576, 1404, true}},
    {"DelayAndPaddingAll12Bits",
     {"LAME3.100", 0x01, 0, 0xFFF, 0xFFF},
     EncoderTag{"LAME3.100", "CBR", std::nullopt, 4095, 4095, true}},
    {"DelayOnly",
     {"LAME3.100", 0x01, 0, 0xABC, 0},
     EncoderTag{"LAME3.100", "CBR", std::nullopt, 0xABC, 0, true}},
    {"PaddingOnly",
     {"LAME3.100", 0x01, 0, 0, 0xDEF},
     EncoderTag{"LAME3.100", "CBR", std::nullopt, 0, 0xDEF, true}},
    {"WrongTagCrc",
     {"LAME3.100", 0x01, 0, 576, 1404, false},
     EncoderTag{"LAME3.100", "CBR", std::nullopt, 576, 1404, false}},
    // Not an extension: audio data, or the longer version text of lame before 3.90.
    {"NulName", {"\0\0\0\0\0\0\0\0\0"sv}, std::nullopt},
    {"DigitFirst", {"3.100LAME"}, std::nullopt},
    {"BlankFirst", {" LAME3.10"}, std::nullopt},
    {"ControlCharacter",
     {"LAME\x01"
      "3.10"},
     std::nullopt},
    {"HighByte", {"LAME3.10\xE9"}, std::nullopt},
    {"TextAfterNul",
     {"LAME\0"
      "3.10"sv},
     std::nullopt},
    {"OldLameVersionText", {"LAME3.88 ", '('}, std::nullopt},
    {"Revision2", {"LAME3.100", 0x21}, std::nullopt},
};

class LameExtensionTest : public ::testing::TestWithParam<LameCase> {};

TEST_P(LameExtensionTest, ReadsTheExtension) {
    FrameImage frame(Mpeg1Stereo);
    putLame(frame, putXing(frame, 36, {}), GetParam().fields);
    const InfoFrameTags tags = parseInfoFrame(frame.bytes(), frame.shape());
    ASSERT_TRUE(tags.info);
    EXPECT_EQ(tags.encoder, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Extensions, LameExtensionTest, ::testing::ValuesIn(LameCases), caseName<LameCase>);

TEST(InfoFrame, VbrMethods) {
    const std::string_view expected[16] = {
        "unknown",    "CBR",        "ABR",     "VBR rh",  "VBR mtrh", "VBR mt",  "VBR",     "unknown",
        "CBR 2-pass", "ABR 2-pass", "unknown", "unknown", "unknown",  "unknown", "unknown", "unknown"};
    for (std::uint8_t method = 0; method < 16; ++method) {
        FrameImage frame(Mpeg1Stereo);
        putLame(frame, putXing(frame, 36, {}), {"LAME3.100", method});
        const InfoFrameTags tags = parseInfoFrame(frame.bytes(), frame.shape());
        ASSERT_TRUE(tags.encoder) << int{method};
        EXPECT_EQ(tags.encoder->vbrMethod, expected[method]) << int{method};
    }
}

// A flipped bit anywhere before the tag CRC, header included, fails it; the bytes after it do
// not count.
TEST(InfoFrame, TagCrcCoversTheFrameUpToIt) {
    FrameImage frame(Mpeg2Mono);
    const std::size_t lameEnd = putLame(frame, putXing(frame, 13, {}), {});
    for (const std::size_t offset :
         {std::size_t{2}, std::size_t{5}, std::size_t{13 + 60}, lameEnd - 3, lameEnd}) {
        FrameImage changed = frame;
        changed.bytes()[offset] ^= 0x01;
        const InfoFrameTags tags = parseInfoFrame(changed.bytes(), changed.shape());
        ASSERT_TRUE(tags.encoder) << "byte " << offset;
        EXPECT_EQ(tags.encoder->tagCrcOk, offset >= lameEnd) << "byte " << offset;
    }
}

// ---------------------------------------------------------------------------------------------
// VBRI.

struct VbriCase {
    const char* name;
    std::uint32_t header;
    VbriFields fields;
    std::optional<InfoTag> expected;
};

const VbriCase VbriCases[] = {
    {"Mpeg1Stereo", Mpeg1Stereo, {}, InfoTag{"VBRI", 3000, 1000000, true, 75}},
    // 32 bytes after the header in every layout, unlike Xing.
    {"Mpeg2Mono", Mpeg2Mono, {}, InfoTag{"VBRI", 3000, 1000000, true, 75}},
    {"NoSeekTable", Mpeg1Mono, {1, 75, 1000000, 3000, 0, 0}, InfoTag{"VBRI", 3000, 1000000, false, 75}},
    {"CountsAsStored", Mpeg1Stereo, {1, 0xFFFF, 0xFFFFFFFF, 0}, InfoTag{"VBRI", 0, 0xFFFFFFFF, true, 0xFFFF}},
    {"FourByteEntries", Mpeg1Stereo, {1, 75, 1000000, 3000, 80, 4}, InfoTag{"VBRI", 3000, 1000000, true, 75}},
    {"Version2", Mpeg1Stereo, {2}, std::nullopt},
    {"EntrySize0", Mpeg1Stereo, {1, 75, 1000000, 3000, 10, 0}, std::nullopt},
    {"EntrySize5", Mpeg1Stereo, {1, 75, 1000000, 3000, 10, 5}, std::nullopt},
    // 417-byte frame: 62 bytes of VBRI before the table leave 355 for it.
    {"TableFillsTheFrame",
     Mpeg1Stereo,
     {1, 75, 1000000, 3000, 355, 1},
     InfoTag{"VBRI", 3000, 1000000, true, 75}},
    {"TablePastTheFrame", Mpeg1Stereo, {1, 75, 1000000, 3000, 356, 1}, std::nullopt},
    {"TableOfGigabytes", Mpeg1Stereo, {1, 75, 1000000, 3000, 0xFFFF, 4}, std::nullopt},
};

class VbriTest : public ::testing::TestWithParam<VbriCase> {};

TEST_P(VbriTest, ReadsTheTag) {
    FrameImage frame(GetParam().header);
    putVbri(frame, GetParam().fields);
    const InfoFrameTags tags = parseInfoFrame(frame.bytes(), frame.shape());
    EXPECT_EQ(tags.info, GetParam().expected);
    EXPECT_FALSE(tags.encoder);
}

INSTANTIATE_TEST_SUITE_P(Tags, VbriTest, ::testing::ValuesIn(VbriCases), caseName<VbriCase>);

TEST(InfoFrame, TruncatedVbri) {
    FrameImage frame(Mpeg1Stereo);
    const std::size_t end = putVbri(frame, {});
    for (std::size_t size = 0; size <= end; ++size) {
        const std::vector<std::uint8_t> cut(frame.bytes().begin(),
                                            frame.bytes().begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(parseInfoFrame(cut, frame.shape()).info.has_value(), size == end) << size << " bytes";
    }
}

} // namespace
