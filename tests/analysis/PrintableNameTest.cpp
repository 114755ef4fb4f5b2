// File names as text and messages show them: controls and bytes that are not UTF-8 escaped.
#include "analysis/report/PrintableName.h"

#include "tests/analysis/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct EscapeCase {
    std::string name;
    std::string bytes;
    std::string shown;
};

class PrintableNameTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(PrintableNameTest, EscapesControlsAndBytesThatAreNotUtf8Only) {
    EXPECT_EQ(mpeg::printableName(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PrintableNameTest,
    ::testing::Values(
        EscapeCase{"Plain", "song 1.mp3", "song 1.mp3"}, EscapeCase{"Empty", "", ""},
        EscapeCase{"NamedControls", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        EscapeCase{"OtherControlsInHex", std::string("\x01\x1b\x7f\0", 4), "\\x01\\x1b\\x7f\\x00"},
        // Without the doubled backslash, "\x41" in a name could not be told from an escaped "A".
        EscapeCase{"Backslash", "a\\x41\\", "a\\\\x41\\\\"},
        EscapeCase{"TwoByteLetter",
                   "Stra\xC3\x9F"
                   "e",
                   "Stra\xC3\x9F"
                   "e"},
        EscapeCase{"ThreeByteCjk", "\xE9\x9F\xB3", "\xE9\x9F\xB3"},
        EscapeCase{"FourByteEmoji", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        EscapeCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        // U+009B is a one-byte CSI on some terminals.
        EscapeCase{"C1Control",
                   "\xC2\x9B"
                   "31m",
                   "\\xc2\\x9b31m"},
        EscapeCase{"FirstCharacterAfterC1", "\xC2\xA0", "\xC2\xA0"},
        EscapeCase{"LoneContinuationByte", "\x80", "\\x80"}, EscapeCase{"ByteFF", "\xFF.mp3", "\\xff.mp3"},
        EscapeCase{"OverlongSlash", "\xC0\xAF", "\\xc0\\xaf"},
        EscapeCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        EscapeCase{"Surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        EscapeCase{"BeyondU10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        // Only the bytes that do not fit are escaped; the letter after them stays.
        EscapeCase{"CutSequenceBeforeALetter",
                   "\xE9\x9F"
                   "a",
                   "\\xe9\\x9fa"},
        EscapeCase{"CutSequenceAtTheEnd", "x\xF0\x9F\x8E", "x\\xf0\\x9f\\x8e"}),
    caseName<EscapeCase>);

} // namespace
