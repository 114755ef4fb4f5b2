// CRC-16/ARC along each path (the tables, PCLMULQDQ, VPCLMULQDQ, and the one crc16Arc chose)
// against the register of the definition taken one bit at a time: the catalogue's check value,
// every length up to 600 bytes at every offset in a cache line, a stream cut into pieces at
// random points, and inputs of several MiB.

#include "analysis/checksum/Crc16Arc.h"

#include "tests/analysis/CaseName.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

using namespace mpeg;

namespace {

// x^16 + x^15 + x^2 + 1 with its bits reversed, for a register that shifts towards bit 0.
constexpr std::uint16_t ReflectedGenerator = 0xA001;

std::uint16_t bitByBit(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0) {
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>(crc >> 1 ^ ReflectedGenerator)
                                  : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// The reference itself, on the catalogue's check value and on what one bit does.
TEST(Crc16ArcReference, CheckValue) {
    EXPECT_EQ(bitByBit(bytesOf("123456789")), 0xBB3D);
    const std::uint8_t lastBit[] = {0x80};
    EXPECT_EQ(bitByBit(lastBit), ReflectedGenerator);
}

// crc16Arc takes the fastest path that runs here: none after it runs, and the tables run
// everywhere.
TEST(Crc16ArcDispatch, TakesTheFastestPathThatRuns) {
    const Crc16ArcPath chosen = crc16ArcPath();
    EXPECT_TRUE(crc16ArcRuns(chosen));
    EXPECT_TRUE(crc16ArcRuns(Crc16ArcPath::Portable));
    for (const Crc16ArcPath faster : {Crc16ArcPath::Pclmul, Crc16ArcPath::Vpclmul}) {
        if (faster > chosen) {
            EXPECT_FALSE(crc16ArcRuns(faster)) << static_cast<int>(faster);
        }
    }
}

struct Path {
    const char* name;
    std::optional<Crc16ArcPath> along; // nothing: crc16Arc itself
};

const Path Paths[] = {
    {"Chosen", std::nullopt},
    {"Portable", Crc16ArcPath::Portable},
    {"Pclmul", Crc16ArcPath::Pclmul},
    {"Vpclmul", Crc16ArcPath::Vpclmul},
};

class Crc16ArcPathTest : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        if (GetParam().along && !crc16ArcRuns(*GetParam().along))
            GTEST_SKIP() << "this processor does not run the " << GetParam().name << " path";
    }

    static std::uint16_t crc(std::span<const std::uint8_t> bytes, std::uint16_t preset = 0) {
        const std::optional<Crc16ArcPath> along = GetParam().along;
        return along ? crc16ArcAlong(*along, bytes, preset) : crc16Arc(bytes, preset);
    }
};

TEST_P(Crc16ArcPathTest, CheckValue) {
    EXPECT_EQ(crc(bytesOf("123456789")), 0xBB3D);
    EXPECT_EQ(crc(bytesOf("56789"), crc(bytesOf("1234"))), 0xBB3D);
}

TEST_P(Crc16ArcPathTest, NoBytesLeaveThePreset) {
    EXPECT_EQ(crc({}), 0);
    EXPECT_EQ(crc({}, 0xBEEF), 0xBEEF);
}

// Bytes that begin `offset` bytes into a 64-byte line, in an allocation that ends where they do:
// a read before or past them is outside it, where the sanitizers see it.
class PlacedBytes {
public:
    static constexpr std::size_t Line = 64;

    PlacedBytes(std::span<const std::uint8_t> bytes, std::size_t offset)
        : block_(static_cast<std::uint8_t*>(::operator new (offset + bytes.size(), std::align_val_t{Line})))
        , bytes_(block_.get() + offset, bytes.size()) {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    }

    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    struct Release {
        void operator()(std::uint8_t* block) const { ::operator delete (block, std::align_val_t{Line}); }
    };
    std::unique_ptr<std::uint8_t, Release> block_;
    std::span<std::uint8_t> bytes_;
};

// Every length from 0 to 600 (the head of every size before whole blocks, every count of blocks
// that the paths treat apart: up to 8 lanes, 32 blocks carried at once, 16 in four registers and
// the rounds after them) at each of the 64 offsets in a cache line, from preset 0 and from
// another. The reference grows by one byte from one length to the next.
TEST_P(Crc16ArcPathTest, EveryLengthAtEveryOffset) {
    constexpr std::size_t LongestLength = 600;
    const std::vector<std::uint8_t> data = randomBytes(LongestLength, 600);
    for (std::size_t offset = 0; offset < PlacedBytes::Line; ++offset)
        for (const std::uint16_t preset :
             {std::uint16_t{0}, static_cast<std::uint16_t>(0x9E37 * (offset + 1))}) {
            std::uint16_t expected = preset;
            for (std::size_t length = 0; length <= LongestLength; ++length) {
                const PlacedBytes placed{std::span(data).first(length), offset};
                const std::uint16_t got = crc(placed.bytes(), preset);
                if (got != expected) {
                    ADD_FAILURE() << "length " << length << ", offset " << offset << ", preset " << preset
                                  << ": " << got << " for " << expected;
                    break;
                }
                if (length < LongestLength)
                    expected = bitByBit(std::span(data).subspan(length, 1), expected);
            }
        }
}

// A stream taken piece by piece, as the walk hands it over frame by frame, cut at random points
// (pieces from none to a few thousand bytes): the register carried through gives the CRC of
// the whole.
TEST_P(Crc16ArcPathTest, PiecesCutAtRandomPoints) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const std::vector<std::uint8_t> stream =
            randomBytes(std::uniform_int_distribution<std::size_t>(0, 20000)(random), round);
        std::vector<std::size_t> cuts(std::uniform_int_distribution<std::size_t>(1, 12)(random));
        for (auto& cut : cuts)
            cut = std::uniform_int_distribution<std::size_t>(0, stream.size())(random);
        cuts.push_back(0);
        cuts.push_back(stream.size());
        std::sort(cuts.begin(), cuts.end());

        std::uint16_t value = 0;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            value = crc(std::span(stream).subspan(cuts[i], cuts[i + 1] - cuts[i]), value);
        ASSERT_EQ(value, bitByBit(stream)) << "round " << round << ", " << stream.size() << " bytes";
    }
}

// Several MiB, past every count that the paths treat apart, and an odd length with it; random
// bytes, and a run of 0xFF (all ones through every product).
TEST_P(Crc16ArcPathTest, LargeInputs) {
    const std::vector<std::uint8_t> random = randomBytes((5u << 20) + 13, 5);
    EXPECT_EQ(crc(random), bitByBit(random));
    EXPECT_EQ(crc(random, 0x5A5A), bitByBit(random, 0x5A5A));
    const std::vector<std::uint8_t> ones((3u << 20) + 7, 0xFF);
    EXPECT_EQ(crc(ones, 0xFFFF), bitByBit(ones, 0xFFFF));
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc16ArcPathTest, ::testing::ValuesIn(Paths), caseName<Path>);

} // namespace
