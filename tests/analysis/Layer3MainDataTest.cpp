// The Layer III main-data check on files that lame and ffmpeg wrote (see tests/data/deep/README.md):
// no damage in any frame of a fresh encode, and a flipped bit inside a granule's Huffman data
// flagged at the frame whose granule it is.

#include "analysis/layer3/Layer3MainData.h"

#include "analysis/format/Layer3SideInfo.h"
#include "analysis/layer3/Layer3Huffman.h"
#include "analysis/layer3/Layer3HuffmanTables.h"
#include "tests/analysis/CaseName.h"
#include "tests/analysis/FileFrames.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string DeepFolder = std::string(MPEGHEADER_TEST_DATA) + "/deep/";

using Outcome = MainDataCheck::Outcome;

struct EncodedFile {
    const char* name;
    const char* file;
    // Whether some of the flips of FlippedBitIsFlaggedOnlyAtItsFrame show. Where every granule's
    // count1 part is long enough to take up the shift of codes that fell back into step, no flip
    // in the granules shows: the count1 codes then end anywhere within their last code, as some
    // encoders end them.
    bool flipsShow;
};

const EncodedFile EncodedFiles[] = {
    {"LameCbr128Joint", "l3_44100_cbr128_joint.mp3", true},
    {"LameCbr320Stereo", "l3_44100_cbr320_stereo.mp3", true},
    {"LameVbr2Stereo48k", "l3_48000_vbr2_stereo.mp3", true},
    {"LameAbr96Dual32k", "l3_32000_abr96_dual.mp3", false},
    {"LameCbr64Mono", "l3_44100_cbr64_mono.mp3", false},
    {"LameNoReservoir", "l3_44100_cbr128_nores.mp3", true},
    {"LameCrc", "l3_44100_cbr160_crc.mp3", true},
    {"LameVbr5Joint24k", "l3_24000_vbr5_joint.mp3", true},
    {"LameCbr32Mono22k", "l3_22050_cbr32_mono.mp3", false},
    {"LameAbr40Stereo16k", "l3_16000_abr40_stereo.mp3", true},
    {"LameCbr24Joint12k", "l3_12000_cbr24_joint.mp3", false},
    {"LameVbr7Mono11k", "l3_11025_vbr7_mono.mp3", true},
    {"LameCbr16Dual8kCrc", "l3_8000_cbr16_dual.mp3", true},
    {"FfmpegLibmp3lame", "l3_44100_ffmpeg96_joint.mp3", false},
    {"LameCount1PastEnd", "l3_44100_count1_past_end.mp3", true},
    {"LibshineMono16k", "l3_16000_shine64_mono.mp3", true},
    {"LibshineStereo22k", "l3_22050_shine128_stereo.mp3", true},
};

std::vector<MainDataCheck::Verdict> checkAll(const std::vector<FileFrame>& frames) {
    MainDataCheck check;
    std::vector<MainDataCheck::Verdict> verdicts;
    for (const FileFrame& frame : frames)
        verdicts.push_back(check.frame(frame.bytes, frame.shape));
    return verdicts;
}

class MainDataFileTest : public ::testing::TestWithParam<EncodedFile> {};

// Every frame decodes to its part2_3_length; the first frame's main data starts in it.
TEST_P(MainDataFileTest, NoDamage) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + GetParam().file);
    const auto frames = framesOf(file);
    ASSERT_GE(frames.size(), 6u);
    ASSERT_EQ(frames.back().offset + frames.back().bytes.size(), file.size());
    const auto verdicts = checkAll(frames);
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        EXPECT_EQ(verdicts[i].outcome, Outcome::Ok)
            << "frame " << i << ": granule " << verdicts[i].damage.granule << ", channel "
            << verdicts[i].damage.channel << ": " << mainDataFaultText(verdicts[i].damage.fault);
    }
}

// Where each frame's granules lie in the file: main data runs on through the frames' main-data
// bytes, headers and side information skipped, from main_data_begin bytes before the frame's own.
struct MainDataMap {
    std::vector<std::size_t> fileOffsetOf;                      // main-data byte index -> file offset
    std::vector<std::pair<std::size_t, std::size_t>> frameBits; // per frame: [first, end) bit
};

MainDataMap mapMainData(const std::vector<FileFrame>& frames) {
    MainDataMap map;
    for (const FileFrame& frame : frames) {
        const auto info = parseLayer3SideInfo(frame.bytes, frame.shape).value();
        const std::size_t own = map.fileOffsetOf.size();
        const auto start =
            HeaderSize + (frame.shape.crc ? 2u : 0u) + static_cast<std::size_t>(sideInfoSize(frame.shape));
        for (std::size_t at = start; at < frame.bytes.size(); ++at)
            map.fileOffsetOf.push_back(frame.offset + at);
        const std::size_t first = (own - static_cast<std::size_t>(info.mainDataBegin)) * 8;
        map.frameBits.emplace_back(first, first + static_cast<std::size_t>(info.mainDataBits));
    }
    return map;
}

// A bit flipped in the granules of a frame can only be flagged at that frame: no other frame reads
// those bits. Most flips go unseen: sign bits, linbits and scale factors take any value, and
// Huffman codes fall back into step after a few wrong ones, so that the count1 codes still end at
// part2_3_length or inside their last code (tests/data/deep/README.md has the rates). Every 37th bit of the
// granules of a few frames, flipped one at a time:
TEST_P(MainDataFileTest, FlippedBitIsFlaggedOnlyAtItsFrame) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + GetParam().file);
    const auto frames = framesOf(file);
    const MainDataMap map = mapMainData(frames);
    int flagged = 0, flips = 0;
    for (std::size_t target = 2; target < frames.size(); target += frames.size() / 4) {
        const auto [first, end] = map.frameBits[target];
        for (std::size_t bit = first; bit < end; bit += 37) {
            std::vector<std::uint8_t> changed = file;
            changed[map.fileOffsetOf[bit / 8]] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
            const auto verdicts = checkAll(framesOf(changed));
            ++flips;
            for (std::size_t i = 0; i < verdicts.size(); ++i) {
                if (i == target)
                    flagged += verdicts[i].outcome == Outcome::Damaged ? 1 : 0;
                else
                    ASSERT_EQ(verdicts[i].outcome, Outcome::Ok) << "bit " << bit << " of frame " << target;
            }
        }
    }
    ASSERT_GT(flips, 10);
    if (GetParam().flipsShow) {
        EXPECT_GT(flagged, 0) << flagged << " of " << flips;
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, MainDataFileTest, ::testing::ValuesIn(EncodedFiles),
                         caseName<EncodedFile>);

// Bits as '0' and '1' characters, packed into bytes, first bit the most significant of byte 0.
std::vector<std::uint8_t> packBits(const std::string& bits) {
    std::vector<std::uint8_t> bytes((bits.size() + 7) / 8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] |= static_cast<std::uint8_t>(0x80 >> i % 8);
    return bytes;
}

// The first 64 bits of `bits`, zeros after them.
std::uint64_t leading(const std::string& bits) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 64; ++i)
        word = word << 1 | (i < bits.size() && bits[i] == '1' ? 1u : 0u);
    return word;
}

// Every row of every table, read back from its printed code followed by bits that could start any
// other code: the lookups give the row's values and length, and the count of sign bits and
// escapes that follow it.
TEST(HuffmanDecoder, EveryTableIsACompletePrefixCode) {
    const std::array<std::string, 3> tails{"", "1111111111111111111", "0101100111000011110"};
    int rows = 0;
    for (int table = 1; table < 32; ++table) {
        for (const layer3::PairCode& row : layer3::PairTables[static_cast<std::size_t>(table)].codes) {
            for (const std::string& tail : tails) {
                const layer3::HuffmanCode code =
                    layer3::pairCode(table, leading(std::string(row.bits) + tail));
                ASSERT_EQ(code.length, row.length) << "table " << table << ", code " << row.bits;
                EXPECT_EQ(code.x, row.x);
                EXPECT_EQ(code.y, row.y);
                EXPECT_EQ(code.signs, (row.x != 0) + (row.y != 0));
                EXPECT_EQ(code.escapes, (row.x == 15) + (row.y == 15));
            }
            ++rows;
        }
    }
    for (int table = 0; table < 2; ++table) {
        for (const layer3::QuadCode& row : table == 0 ? layer3::QuadTableA : layer3::QuadTableB) {
            for (const std::string& tail : tails) {
                const layer3::HuffmanCode code =
                    layer3::quadCode(table, leading(std::string(row.bits) + tail));
                ASSERT_EQ(code.length, row.length) << "count1 table " << table << ", code " << row.bits;
                EXPECT_EQ(code.x, row.v << 3 | row.w << 2 | row.x << 1 | row.y);
                EXPECT_EQ(code.signs, row.v + row.w + row.x + row.y);
            }
            ++rows;
        }
    }
    EXPECT_EQ(rows, 4 + 9 + 9 + 16 + 16 + 3 * 36 + 3 * 64 + 2 * 256 + 16 * 256 + 32);
    EXPECT_EQ(layer3::pairCode(4, 0).length, 0);
    EXPECT_EQ(layer3::pairCode(14, 0).length, 0);
}

// Random bits (some rounds mostly ones, which many tables read as runs of short codes) read by
// skipPairs and skipQuads, two codes a lookup where they can, end where reading them one code at a
// time with pairCode and quadCode ends, for every table and limit.
TEST(HuffmanDecoder, RunsEndWhereCodeByCodeReadingEnds) {
    std::mt19937 random(25);
    for (int round = 0; round < 60; ++round) {
        std::string bits;
        for (int i = 0; i < 2048; ++i)
            bits += random() % (round % 2 == 0 ? 2 : 8) == 0 ? '0' : '1';
        const std::vector<std::uint8_t> data = packBits(bits);
        const auto next = [&bits](std::size_t position) {
            return leading(bits.substr(position));
        };
        const std::size_t start = static_cast<std::size_t>(round) % 8;
        const int count = round % 23 + 1;
        for (int table = 1; table < 32; ++table) {
            const layer3::PairTableInfo& info = layer3::PairTables[static_cast<std::size_t>(table)];
            if (info.codes.empty())
                continue;
            std::size_t end = start;
            for (int pair = 0; pair < count; ++pair) {
                const layer3::HuffmanCode code = layer3::pairCode(table, next(end));
                end += static_cast<std::size_t>(code.length + code.signs + code.escapes * info.linbits);
            }
            ASSERT_EQ(layer3::skipPairs(data, start, end, table, count), end) << "table " << table;
            ASSERT_EQ(layer3::skipPairs(data, start, end - 1, table, count), std::nullopt)
                << "table " << table;
        }
        for (int table = 0; table < 2; ++table) {
            for (std::size_t limit = start; limit < start + 400; limit += 3) {
                layer3::QuadEnd expected{start, start};
                for (int quadruple = 0; quadruple < count && expected.position < limit; ++quadruple) {
                    const layer3::HuffmanCode code = layer3::quadCode(table, next(expected.position));
                    expected.last = expected.position;
                    expected.position += static_cast<std::size_t>(code.length + code.signs);
                }
                const layer3::QuadEnd end = layer3::skipQuads(data, start, limit, table, count);
                ASSERT_EQ(end.position, expected.position) << "count1 table " << table << ", limit " << limit;
                ASSERT_EQ(end.last, expected.last) << "count1 table " << table << ", limit " << limit;
            }
        }
    }
}

// The same random bits read for their values: readPairs and readQuads end where the skips end
// (and where code-by-code reading ends), and give each value's magnitude as the code's row and
// its linbits say; a quadruple that crosses the limit is not written, and the count read and the
// last one's values (where it does not cross) agree with the values.
TEST(HuffmanDecoder, ValuesAreReadWhereTheSkipsEnd) {
    std::mt19937 random(31);
    for (int round = 0; round < 40; ++round) {
        std::string bits;
        for (int i = 0; i < 4096; ++i)
            bits += random() % (round % 2 == 0 ? 2 : 8) == 0 ? '0' : '1';
        const std::vector<std::uint8_t> data = packBits(bits);
        const auto next = [&bits](std::size_t position) {
            return leading(bits.substr(position));
        };
        const std::size_t start = static_cast<std::size_t>(round) % 8;
        const int count = round % 23 + 1;
        for (int table = 0; table < 32; ++table) {
            const layer3::PairTableInfo& info = layer3::PairTables[static_cast<std::size_t>(table)];
            if (!info.exists)
                continue;
            std::vector<std::uint16_t> expected;
            std::size_t end = start;
            for (int pair = 0; pair < count && table != 0; ++pair) {
                const layer3::HuffmanCode code = layer3::pairCode(table, next(end));
                end += static_cast<std::size_t>(code.length);
                for (const int value : {code.x, code.y}) {
                    int magnitude = value;
                    if (value == 15 && info.linbits > 0) {
                        magnitude += static_cast<int>(next(end) >> (64 - info.linbits));
                        end += static_cast<std::size_t>(info.linbits);
                    }
                    end += magnitude != 0 ? 1 : 0;
                    expected.push_back(static_cast<std::uint16_t>(magnitude));
                }
            }
            if (table == 0)
                expected.assign(2 * static_cast<std::size_t>(count), 0);
            std::vector<std::uint16_t> values(2 * static_cast<std::size_t>(count), 99);
            ASSERT_EQ(layer3::readPairs(data, start, end, table, count, values.data()), end)
                << "table " << table;
            ASSERT_EQ(layer3::skipPairs(data, start, end, table, count), end) << "table " << table;
            EXPECT_EQ(values, expected) << "table " << table;
            if (end > start) {
                EXPECT_EQ(layer3::readPairs(data, start, end - 1, table, count, values.data()), std::nullopt);
            }
        }
        for (int table = 0; table < 2; ++table) {
            for (std::size_t limit = start; limit < start + 400; limit += 7) {
                std::vector<std::uint16_t> values(4 * static_cast<std::size_t>(count), 99);
                const layer3::QuadEnd read =
                    layer3::readQuads(data, start, limit, table, count, values.data());
                const layer3::QuadEnd skipped = layer3::skipQuads(data, start, limit, table, count);
                ASSERT_EQ(read.position, skipped.position) << "count1 table " << table << ", limit " << limit;
                ASSERT_EQ(read.last, skipped.last);
                ASSERT_EQ(read.read, skipped.read);
                ASSERT_EQ(read.lastValues, skipped.lastValues);
                const int whole = read.read - (read.position > limit ? 1 : 0);
                std::size_t at = start;
                for (int quadruple = 0; quadruple < whole; ++quadruple) {
                    const layer3::HuffmanCode code = layer3::quadCode(table, next(at));
                    at += static_cast<std::size_t>(code.length + code.signs);
                    for (int bit = 0; bit < 4; ++bit)
                        EXPECT_EQ(values[static_cast<std::size_t>(4 * quadruple + bit)],
                                  code.x >> (3 - bit) & 1);
                    if (quadruple == whole - 1 && read.position <= limit) {
                        EXPECT_EQ(read.lastValues, code.x);
                    }
                }
                // Nothing is written past the whole quadruples.
                if (whole < count) {
                    EXPECT_EQ(values[static_cast<std::size_t>(4 * whole)], 99);
                }
            }
        }
    }
}

// Runs of codes written from the printed rows, each with its linbits and sign bits: the skip ends
// exactly after them, and with one bit fewer to read it runs past the limit.
struct CodeRun {
    const char* name;
    int table;
    std::vector<std::size_t> rows; // of the table's printed rows, in stream order
};

const CodeRun CodeRuns[] = {
    {"Table1", 1, {0, 1, 2, 3, 3, 0}},
    {"Table13LongestCode", 13, {254, 0, 255, 17}},
    {"Table15", 15, {255, 16, 1}},
    {"Table16Linbits1", 16, {255, 15, 240, 0}},
    {"Table23Linbits13", 23, {255, 1, 255}},
    {"Table24Linbits4", 24, {255, 0, 17}},
    {"Table31Linbits13", 31, {15, 240, 255}},
};

class CodeRunTest : public ::testing::TestWithParam<CodeRun> {};

TEST_P(CodeRunTest, EndsAfterItsLastCode) {
    const layer3::PairTableInfo& info = layer3::PairTables[static_cast<std::size_t>(GetParam().table)];
    std::string bits = "101"; // not part of the run: the run starts at bit 3
    for (const std::size_t index : GetParam().rows) {
        const layer3::PairCode& row = info.codes[index];
        bits += row.bits;
        for (const int value : {row.x, row.y}) {
            if (value == 15 && info.linbits > 0)
                bits += std::string(static_cast<std::size_t>(info.linbits), value % 2 == 0 ? '0' : '1');
            if (value != 0)
                bits += '1';
        }
    }
    const std::size_t end = bits.size();
    bits += "0000000000111111111100000"; // the next granule
    const std::vector<std::uint8_t> data = packBits(bits);
    const auto pairs = static_cast<int>(GetParam().rows.size());
    EXPECT_EQ(layer3::skipPairs(data, 3, end, GetParam().table, pairs), end);
    EXPECT_EQ(layer3::skipPairs(data, 3, end - 1, GetParam().table, pairs), std::nullopt);
    // The same bits cut at the limit: nothing is read past the span.
    const std::vector<std::uint8_t> cut = packBits(bits.substr(0, end));
    EXPECT_EQ(layer3::skipPairs(cut, 3, end, GetParam().table, pairs), end);
}

INSTANTIATE_TEST_SUITE_P(Tables, CodeRunTest, ::testing::ValuesIn(CodeRuns), caseName<CodeRun>);

// count1 quadruples: table B takes four bits and the signs; they run until the limit or the last
// line, or until one crosses the limit, and tell where the last began.
TEST(HuffmanDecoder, QuadruplesStopAtTheLimitOrTheLastLine) {
    using Ends = std::pair<std::size_t, std::size_t>;
    const auto ends = [](const layer3::QuadEnd& end) {
        return Ends{end.position, end.last};
    };
    // Table B: 1111 is (0,0,0,0), 0000 is (1,1,1,1) and four signs, 0111 (1,0,0,0) and one:
    // 1111 0000.1010 1111 0111.1, 21 bits.
    const std::vector<std::uint8_t> data = packBits("111100001010111101111");
    EXPECT_EQ(ends(layer3::skipQuads(data, 0, 21, 1, 10)), Ends(21, 16));
    EXPECT_EQ(ends(layer3::skipQuads(data, 0, 20, 1, 10)), Ends(21, 16));
    EXPECT_EQ(ends(layer3::skipQuads(data, 0, 18, 1, 10)), Ends(21, 16));
    EXPECT_EQ(ends(layer3::skipQuads(data, 0, 21, 1, 2)), Ends(12, 4));
    EXPECT_EQ(ends(layer3::skipQuads(data, 0, 0, 1, 2)), Ends(0, 0));
    // Table A: 1 is (0,0,0,0), 0101 is (0,0,0,1) and a sign: 1 0101.1 1, 7 bits.
    const std::vector<std::uint8_t> a = packBits("1010111");
    EXPECT_EQ(ends(layer3::skipQuads(a, 0, 7, 0, 144)), Ends(7, 6));
    EXPECT_EQ(ends(layer3::skipQuads(a, 0, 4, 0, 144)), Ends(6, 1));
}

// One MPEG 2 Layer III frame, mono, 16 kHz, 64 kbit/s (288 bytes), made field by field: its side
// information codes a single granule of count1 quadruples of table B from its first line on, its
// main data the bits given.
struct Count1Frame {
    int mainDataBegin = 0;
    int scalefacCompress = 0;
    int count1Table = 1;
    std::string mainData; // '0' and '1', from main_data_begin on: part2_3_length is its length
};

std::vector<std::uint8_t> count1Frame(const Count1Frame& frame, std::size_t ownBits) {
    std::string bits = "11111111111100111000100011000000"; // sync, MPEG 2, Layer III, 64 kbit/s, 16 kHz, mono
    const auto field = [&bits](int value, int width) {
        for (int bit = width - 1; bit >= 0; --bit)
            bits += (value >> bit & 1) != 0 ? '1' : '0';
    };
    field(frame.mainDataBegin, 8);
    field(0, 1); // private_bits
    field(static_cast<int>(frame.mainData.size()), 12);
    field(0, 9);   // big_values
    field(150, 8); // global_gain
    field(frame.scalefacCompress, 9);
    field(0, 1);  // window_switching_flag
    field(0, 15); // table_select
    field(0, 7);  // region0_count, region1_count
    field(0, 1);  // scalefac_scale
    field(frame.count1Table, 1);
    bits += frame.mainData.substr(frame.mainData.size() - ownBits);
    bits.resize(288 * 8, '0');
    return packBits(bits);
}

struct CutCase {
    const char* name;
    Count1Frame frame;
};

// Table B codes (0,0,0,0) as 1111 and (1,0,0,0) as 0111 and a sign; table A (0,0,0,0) as 1 and
// (0,0,0,1) as 0101 and a sign. Encoders end part2_3_length of some granules inside the last
// quadruple's code or its signs: libshine in frames without reservoir or scale factors, iTunes and
// BladeEnc in any frame. Decoders drop that quadruple, and none of these endings is damage.
const CutCase CutCases[] = {
    {"LibshineEnding", {0, 0, 1, "11111111111111"}},
    {"LibshineEndingOneBitIn", {0, 0, 1, "1111111111111"}},
    {"WholeCodeSignCrosses", {0, 0, 1, "11110111"}},
    {"WithScaleFactors",
     {0, 1, 1,
      "00000"
      "11111111111111"}},
    {"MainDataInTheFrameBefore",
     {1, 0, 1,
      "11111111"
      "111111"}},
    {"TableA", {0, 0, 0, "1101"}},
    {"EndsOnItsLastCode", {0, 0, 1, "111111111111"}},
};

class CutCodeTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutCodeTest, IsNoDamage) {
    const Count1Frame& frame = GetParam().frame;
    MainDataCheck check;
    // The frame before: no granule data, its main data all ones, of which the frame may take its
    // last byte.
    std::vector<std::uint8_t> withOnes = count1Frame({0, 0, 1, ""}, 0);
    std::fill(withOnes.begin() + 13, withOnes.end(), std::uint8_t{0xFF});
    const std::optional<FrameShape> shape = frameShapeOf(headerWord(withOnes.data()));
    ASSERT_TRUE(shape && shape->length == 288);
    ASSERT_EQ(check.frame(withOnes, *shape).outcome, Outcome::Ok);

    const std::size_t own = frame.mainData.size() - static_cast<std::size_t>(frame.mainDataBegin) * 8;
    const MainDataCheck::Verdict verdict = check.frame(count1Frame(frame, own), *shape);
    EXPECT_EQ(verdict.outcome, Outcome::Ok);
}

INSTANTIATE_TEST_SUITE_P(Count1, CutCodeTest, ::testing::ValuesIn(CutCases), caseName<CutCase>);

// After reset() (a loss of sync), a frame whose main data begins in earlier frames cannot be
// checked; the frames after it can again.
TEST(MainDataCheck, ResetForgetsTheReservoir) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + "l3_44100_cbr128_joint.mp3");
    const auto frames = framesOf(file);
    MainDataCheck check;
    std::size_t reaching = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i > 2 && parseLayer3SideInfo(frames[i].bytes, frames[i].shape)->mainDataBegin > 0) {
            reaching = i;
            break;
        }
        EXPECT_EQ(check.frame(frames[i].bytes, frames[i].shape).outcome, Outcome::Ok);
    }
    ASSERT_GT(reaching, 0u);
    check.reset();
    EXPECT_EQ(check.frame(frames[reaching].bytes, frames[reaching].shape).outcome, Outcome::NotAvailable);
    int ok = 0;
    for (std::size_t i = reaching + 1; i < frames.size(); ++i)
        ok += check.frame(frames[i].bytes, frames[i].shape).outcome == Outcome::Ok ? 1 : 0;
    EXPECT_GT(ok, 0);
}

// A frame cut inside its side information, or of another layer, is not checked.
TEST(MainDataCheck, NotChecked) {
    const std::vector<std::uint8_t> file = readAll(DeepFolder + "l3_44100_cbr128_joint.mp3");
    const FileFrame frame = framesOf(file).at(1);
    MainDataCheck check;
    EXPECT_EQ(check.frame(frame.bytes.first(20), frame.shape).outcome, Outcome::NotChecked);
    const std::vector<std::uint8_t> layer2 = readAll(DeepFolder + "l2_44100_128_joint_crc.mp2");
    const FileFrame other = framesOf(layer2).at(1);
    EXPECT_EQ(check.frame(other.bytes, other.shape).outcome, Outcome::NotChecked);
}

// Side-information values the check refuses before it reads any main data, one per row: the
// sixth frame of a CBR file with one field changed. The fields' bit
// positions in MPEG 1 stereo side information: main_data_begin 9, private 3, scfsi 8, then
// part2_3_length 12, big_values 9, global_gain 8, scalefac_compress 4, window_switching 1, ...
struct SideInfoEdit {
    const char* name;
    int bit;   // of the side information
    int width; // of the field
    int value;
    int granule; // where the fault shows
    int channel;
    MainDataFault fault;
};

constexpr int Granule0 = 9 + 3 + 8;
const SideInfoEdit SideInfoEdits[] = {
    {"BigValues289", Granule0 + 12, 9, 289, 0, 0, MainDataFault::BigValuesOverflow},
    {"LastGranulePastFrame", Granule0 + 3 * 59, 12, 4095, 1, 1, MainDataFault::MainDataPastFrame},
    {"Table4InRegion0", Granule0 + 12 + 9 + 8 + 4 + 1, 5, 4, 0, 0, MainDataFault::ForbiddenTable},
    {"Table14InRegion0", Granule0 + 12 + 9 + 8 + 4 + 1, 5, 14, 0, 0, MainDataFault::ForbiddenTable},
    {"RegionsPastLastBand", Granule0 + 12 + 9 + 8 + 4 + 1 + 15, 7, 127, 0, 0, MainDataFault::RegionPastEnd},
    {"ScalefactorsLongerThanPart23Length", Granule0, 12, 0, 0, 0, MainDataFault::ScalefactorsPastEnd},
};

class SideInfoEditTest : public ::testing::TestWithParam<SideInfoEdit> {};

TEST_P(SideInfoEditTest, IsDamage) {
    std::vector<std::uint8_t> file = readAll(DeepFolder + "l3_44100_cbr128_joint.mp3");
    auto frames = framesOf(file);
    const std::size_t target = 5;
    const FileFrame frame = frames.at(target);
    ASSERT_FALSE(frame.shape.crc);
    std::vector<std::uint8_t> changed = file;
    const std::size_t sideInfo = frame.offset + 4;
    for (int i = 0; i < GetParam().width; ++i) {
        const auto bit = static_cast<std::size_t>(GetParam().bit + i);
        const auto mask = static_cast<std::uint8_t>(0x80 >> bit % 8);
        const bool set = (GetParam().value >> (GetParam().width - 1 - i) & 1) != 0;
        changed[sideInfo + bit / 8] = static_cast<std::uint8_t>(set ? changed[sideInfo + bit / 8] | mask
                                                                    : changed[sideInfo + bit / 8] & ~mask);
    }
    const auto verdicts = checkAll(framesOf(changed));
    ASSERT_EQ(verdicts.at(target).outcome, Outcome::Damaged);
    EXPECT_EQ(verdicts[target].damage.granule, GetParam().granule);
    EXPECT_EQ(verdicts[target].damage.channel, GetParam().channel);
    EXPECT_EQ(verdicts[target].damage.fault, GetParam().fault)
        << mainDataFaultText(verdicts[target].damage.fault);
}

INSTANTIATE_TEST_SUITE_P(Lame, SideInfoEditTest, ::testing::ValuesIn(SideInfoEdits), caseName<SideInfoEdit>);

} // namespace
