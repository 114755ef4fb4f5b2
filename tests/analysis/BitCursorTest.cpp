// The bit cursor under the side-information and main-data readers: fields across byte bounds,
// and a limit that no read, skip or peek gets past.

#include "analysis/format/BitCursor.h"

#include <array>
#include <gtest/gtest.h>

using namespace mpeg;

namespace {

constexpr std::array<std::uint8_t, 3> Bytes{0b1011'0011, 0b0101'1100, 0b1111'0000};

TEST(BitCursor, ReadsFieldsAcrossBytes) {
    BitCursor bits(Bytes);
    EXPECT_EQ(bits.read(3), 0b101u);
    EXPECT_EQ(bits.read(9), 0b1'0011'0101u);
    EXPECT_EQ(bits.bit(), 1);
    EXPECT_EQ(bits.peek(4), 0b1001u); // the last three bits of byte 1 and the first of byte 2
    EXPECT_EQ(bits.read(11), 0b100'1111'0000u);
    EXPECT_EQ(bits.remaining(), 0u);
    EXPECT_EQ(bits.bit(), std::nullopt);
}

// A window of bits 4 to 10: a read that would cross bit 10 gives nothing and moves nowhere, a
// peek shows zeros past it.
TEST(BitCursor, StopsAtTheLimit) {
    BitCursor bits(Bytes);
    bits.setWindow(4, 10);
    EXPECT_EQ(bits.peek(8), 0b0011'0100u);
    EXPECT_EQ(bits.read(7), std::nullopt);
    EXPECT_FALSE(bits.skip(7));
    EXPECT_EQ(bits.position(), 4u);
    EXPECT_EQ(bits.read(6), 0b00'1101u);
    EXPECT_EQ(bits.bit(), std::nullopt);
}

// A limit past the span is the span's end; widths beyond 24 bits are refused.
TEST(BitCursor, KeepsWithinTheSpan) {
    BitCursor bits(Bytes);
    bits.setWindow(30, 1000);
    EXPECT_EQ(bits.limit(), 24u);
    EXPECT_EQ(bits.position(), 24u);
    bits.setWindow(0, 24);
    EXPECT_EQ(bits.read(25), std::nullopt);
    EXPECT_EQ(bits.read(24), 0b1011'0011'0101'1100'1111'0000u);
}

} // namespace
