/*
 * Checks how a NameList cuts a stream of bytes into names at a separator. Each test supplies the
 * reader as a function that fills a buffer with at most the given count and returns the size, with
 * 0 for the end of input. Names are drawn with next until it gives nullopt, so the tests can see
 * how much was read for each name, and what happens with overlong names, a stop request and a read
 * error.
 */
#include "cli/NameList.h"

#include "analysis/io/IoError.h"
#include "tests/cli/CliTest.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <stop_token>

namespace {

using cli::NameList;
using Names = std::vector<std::string>;

// Hands out `text` in pieces of at most `pieceSize` bytes, as a pipe might.
NameList::ReadSome piecesOf(std::string text, std::size_t pieceSize) {
    // The lambda is mutable because it carries its own position from call to call. "a.mp3" in
    // pieces of 3 comes as 3 bytes, 2 bytes and then 0, the end of input.
    return [text = std::move(text), pieceSize, at = std::size_t{0}](char* destination,
                                                                    std::size_t count) mutable {
        const std::size_t size = std::min({count, pieceSize, text.size() - at});
        std::memcpy(destination, text.data() + at, size);
        at += size;
        return size;
    };
}

// Returns only at the first nullopt, so an input without an end has to be ended by a stop request
// or an exception.
Names allNames(NameList& list) {
    Names names;
    while (std::optional<std::string> name = list.next())
        names.push_back(*name);
    return names;
}

struct ListCase {
    const char* label;
    std::string text;
    char separator;
    Names names;
};

class NameListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(NameListTest, SplitsAtTheSeparatorOnlyWhateverThePiecesAre) {
    // With pieces of 1 and 3 bytes names are split across reads; with 1 << 20 the whole text comes
    // at once. The names must be the same.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        NameList list(piecesOf(GetParam().text, pieceSize), GetParam().separator);
        EXPECT_EQ(allNames(list), GetParam().names) << "pieces of " << pieceSize;
        EXPECT_EQ(list.next(), std::nullopt) << "and stays at the end";
    }
}

// The text with NUL bytes is given its length of 7, since it would otherwise end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    NameList, NameListTest,
    ::testing::Values(
        ListCase{"Lines", "a.mp3\nmy song.mp3\n", '\n', {"a.mp3", "my song.mp3"}},
        ListCase{"EmptyLinesSkipped", "\n\na\n\n\nb\n\n", '\n', {"a", "b"}},
        ListCase{"LastNameWithoutSeparator", "a\nb", '\n', {"a", "b"}},
        ListCase{"BlanksCarriageReturnsAndAnyBytesKept", " a\r\n\xFF\xFE\t\n", '\n', {" a\r", "\xFF\xFE\t"}},
        ListCase{"NulSeparatedKeepsLineBreaks", std::string("a\nb\0c\0\0", 7), '\0', {"a\nb", "c"}},
        ListCase{"NothingAtAll", "", '\n', {}}, ListCase{"OnlySeparators", "\n\n\n", '\n', {}}),
    ByLabel());

TEST(NameList, HandsOutANameAsSoonAsItsSeparatorHasArrived) {
    // The first piece ends inside the second name, so "b.mp3" must be put together from two reads.
    const Names pieces{"a.mp3\nb.m", "p3\n"};
    std::size_t reads = 0;
    NameList list(
        [&](char* destination, std::size_t count) {
            if (reads == pieces.size())
                return std::size_t{0};
            const std::string& piece = pieces[reads++];
            EXPECT_LE(piece.size(), count);
            std::memcpy(destination, piece.data(), piece.size());
            return piece.size();
        },
        '\n');

    EXPECT_EQ(list.next(), "a.mp3");
    // A list that filled its buffer before handing out names would keep someone typing into a pipe
    // waiting.
    EXPECT_EQ(reads, 1u) << "waited for more input than the first name needs";
    EXPECT_EQ(list.next(), "b.mp3");
    EXPECT_EQ(reads, 2u);
    EXPECT_EQ(list.next(), std::nullopt);
}

TEST(NameList, CutsANameThatNoSystemHasAndDropsItsRest) {
    const std::string longName(NameList::MaxNameLength + 100000, 'x');
    // The second long name ends with the input instead of a separator and must be cut just the
    // same.
    NameList list(piecesOf(longName + "\nb\n" + longName, 4096), '\n');

    const Names names = allNames(list);

    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], longName.substr(0, NameList::MaxNameLength));
    // "b" comes directly after the cut name: the 100000 surplus bytes were dropped up to the
    // separator, not handed out as further names.
    EXPECT_EQ(names[1], "b");
    EXPECT_EQ(names[2], longName.substr(0, NameList::MaxNameLength));
}

// Input that never ends, all NUL bytes: as NUL-separated names it is endless empty names, as
// lines one endless line. A stop request must end the list all the same, between two reads.
class EndlessNameListTest : public ::testing::TestWithParam<char> {};

TEST_P(EndlessNameListTest, StopRequestEndsTheList) {
    constexpr std::size_t StopAtRead = 10; // past the first 64 KiB of the line
    std::stop_source stop;
    std::size_t reads = 0;
    NameList list(
        [&](char* destination, std::size_t count) {
            if (++reads == StopAtRead)
                stop.request_stop();
            // Reading on long after the stop would go on for ever: fail instead.
            if (reads > StopAtRead + 100)
                throw std::runtime_error("the list reads on after the stop");
            std::memset(destination, 0, count);
            return count;
        },
        GetParam(), stop.get_token());

    const Names names = allNames(list);

    // The line's first 64 KiB came as a name before the stop; empty names are skipped.
    EXPECT_EQ(names, GetParam() == '\0' ? Names{} : Names{std::string(NameList::MaxNameLength, '\0')});
    // One more read is allowed after the one that requests the stop.
    EXPECT_LE(reads, StopAtRead + 1);
}

// The parameter is a bare char without a label, so ByLabel cannot name these cases.
INSTANTIATE_TEST_SUITE_P(NameList, EndlessNameListTest, ::testing::Values('\0', '\n'), [](const auto& row) {
    return std::string(row.param == '\0' ? "EmptyNames" : "OneLine");
});

TEST(NameList, ReadErrorPassesThroughAfterTheNamesBeforeIt) {
    bool first = true;
    NameList list(
        [&](char* destination, std::size_t /*count*/) -> std::size_t {
            // exchange returns the old value: the first call goes on to deliver data, the second
            // one throws.
            if (!std::exchange(first, false))
                throw mpeg::IoError(mpeg::IoError::AccessDenied);
            std::memcpy(destination, "a\nb", 3);
            return 3;
        },
        '\n');

    EXPECT_EQ(list.next(), "a");
    // The "b" has no separator yet. The error must come in its place, as a name broken off by a
    // failed read may be incomplete.
    EXPECT_THROW(list.next(), mpeg::IoError);
}

} // namespace
