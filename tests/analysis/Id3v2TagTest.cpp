// Reading the 10-byte ID3v2 header: identifier, version, syncsafe size and the v2.4 footer flag.

#include "analysis/tags/Id3v2Tag.h"

#include "tests/analysis/CaseName.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace mpeg;

namespace {

constexpr std::uint8_t FooterFlag = 0x10;

// The header bytes "ID3", version, revision, flags and the four syncsafe bytes of `size`
// (7 bits each, most significant first).
std::vector<std::uint8_t> id3v2Header(int major, std::uint8_t flags, std::uint32_t size,
                                      std::uint8_t revision = 0) {
    return {'I',
            'D',
            '3',
            static_cast<std::uint8_t>(major),
            revision,
            flags,
            static_cast<std::uint8_t>(size >> 21 & 0x7F),
            static_cast<std::uint8_t>(size >> 14 & 0x7F),
            static_cast<std::uint8_t>(size >> 7 & 0x7F),
            static_cast<std::uint8_t>(size & 0x7F)};
}

struct Expected {
    int majorVersion;
    std::int64_t totalSize;
};

struct HeaderCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<Expected> expected;
};

std::vector<std::uint8_t> with(std::vector<std::uint8_t> bytes, std::size_t index, std::uint8_t value) {
    bytes[index] = value;
    return bytes;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const HeaderCase HeaderCases[] = {
    {"V22", id3v2Header(2, 0, 1000), Expected{2, 1010}},
    {"V23", id3v2Header(3, 0, 0x1234), Expected{3, 0x1234 + 10}},
    {"V24", id3v2Header(4, 0, 0), Expected{4, 10}},
    // 0x0FFFFFFF is the largest size that 28 bits hold: 256 MiB.
    {"LargestSize", id3v2Header(3, 0, 0x0FFFFFFF), Expected{3, 0x0FFFFFFF + 10}},
    // Each of the four size bytes carries 7 bits: 0x00 0x00 0x02 0x01 is 2 * 128 + 1.
    {"SyncsafeDigits", {'I', 'D', '3', 4, 0, 0, 0, 0, 2, 1}, Expected{4, 257 + 10}},
    {"V24FooterCounted", id3v2Header(4, FooterFlag, 500), Expected{4, 520}},
    // Before 2.4 the bit means nothing (2.3 calls it experimental), so no footer is counted.
    {"V23FooterFlagIgnored", id3v2Header(3, FooterFlag, 500), Expected{3, 510}},
    {"RevisionAccepted", id3v2Header(4, 0, 10, 1), Expected{4, 20}},
    {"RevisionFF", id3v2Header(4, 0, 10, 0xFF), std::nullopt},
    {"Major1", id3v2Header(1, 0, 10), std::nullopt},
    {"Major5", id3v2Header(5, 0, 10), std::nullopt},
    {"MajorFF", id3v2Header(0xFF, 0, 10), std::nullopt},
    // A size byte with its top bit set is no syncsafe size: in ID3v2.3 it is a plain 32-bit one
    // (taggers that size the tag as ID3v2.3 sizes its frames: eyeD3 and mp3val read it so), in
    // ID3v2.2 and 2.4 no size at all.
    {"V23SizeByte6TopBitPlain", with(id3v2Header(3, 0, 10), 6, 0x80), Expected{3, 0x8000000AL + 10}},
    {"V23SizeByte9TopBitPlain", with(id3v2Header(3, 0, 10), 9, 0x8A), Expected{3, 0x8A + 10}},
    {"V23PlainSize", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0xC8}, Expected{3, 200 + 10}},
    {"V24SizeByte9TopBit", with(id3v2Header(4, 0, 10), 9, 0x8A), std::nullopt},
    {"V22SizeByte6TopBit", with(id3v2Header(2, 0, 10), 6, 0x80), std::nullopt},
    {"Footer3DI", with(with(with(id3v2Header(4, 0, 10), 0, '3'), 1, 'D'), 2, 'I'), std::nullopt},
    {"LowerCaseId", with(id3v2Header(3, 0, 10), 0, 'i'), std::nullopt},
    {"NineBytes", cut(id3v2Header(3, 0, 10), 9), std::nullopt},
    {"Empty", {}, std::nullopt},
};

class Id3v2HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Id3v2HeaderTest, ReadsVersionAndSize) {
    const HeaderCase& c = GetParam();
    const std::optional<Id3v2Header> header = parseId3v2Header(c.bytes);
    ASSERT_EQ(header.has_value(), c.expected.has_value());
    if (!header)
        return;
    EXPECT_EQ(header->majorVersion, c.expected->majorVersion);
    EXPECT_EQ(header->totalSize, c.expected->totalSize);
    EXPECT_EQ(header->type(), "ID3v2." + std::to_string(c.expected->majorVersion));
}

INSTANTIATE_TEST_SUITE_P(Headers, Id3v2HeaderTest, ::testing::ValuesIn(HeaderCases), caseName<HeaderCase>);

// Only the first 10 bytes are the header; what follows (the frames) changes nothing.
TEST(Id3v2Header, ReadsOnlyTheFirstTenBytes) {
    std::vector<std::uint8_t> bytes = id3v2Header(3, 0, 20);
    bytes.resize(30, 0xFF);
    const std::optional<Id3v2Header> header = parseId3v2Header(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->totalSize, 30);
}

} // namespace
