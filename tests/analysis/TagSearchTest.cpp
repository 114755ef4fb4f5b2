// Tags inside bytes that the walk found neither tag nor frame: the first one, wherever it stands
// in the range, also across the pieces the search reads at a time.

#include "analysis/tags/TagSearch.h"

#include "tests/analysis/CaseName.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

struct SearchCase {
    const char* name;
    std::size_t size;      // the bytes searched, all 0x5A but for the tag
    std::size_t at;        // where the tag's bytes go
    std::string bytes;     // the tag's first bytes
    std::int64_t searchAt; // where the search begins
    std::optional<TagInBytes> found;
};

// An ID3v2.3 header with a body of 0x13 bytes.
const std::string Id3v2Header("ID3\x03\x00\x00\x00\x00\x00\x13", 10);
// The search reads 64 KiB at a time.
constexpr std::size_t Piece = std::size_t{64} << 10;

const SearchCase SearchCases[] = {
    {"nothing", 3000, 0, "", 0, std::nullopt},
    {"id3v2_inside", 3000, 1234, Id3v2Header, 0, TagInBytes{1234, "ID3v2"}},
    {"id3_that_is_no_header", 3000, 1234, "ID3\xFF\xFF", 0, std::nullopt},
    {"ape_inside", 3000, 17, "APETAGEX", 0, TagInBytes{17, "APEv2"}},
    {"lyrics3_inside", 3000, 2000, "LYRICSBEGIN", 0, TagInBytes{2000, "Lyrics3"}},
    {"id3v1_at_the_end", 3000, 3000 - 128, "TAGtitle", 0, TagInBytes{3000 - 128, "ID3v1"}},
    {"id3v1_not_at_the_end", 3000, 1000, "TAGtitle", 0, std::nullopt},
    {"before_the_search_begins", 3000, 100, "APETAGEX", 200, std::nullopt},
    // Each signature cut in two by the end of the first piece: the pieces overlap.
    {"ape_across_pieces", 3 * Piece, Piece - 4, "APETAGEX", 0, TagInBytes{Piece - 4, "APEv2"}},
    {"lyrics3_across_pieces", 3 * Piece, Piece - 10, "LYRICSBEGIN", 0, TagInBytes{Piece - 10, "Lyrics3"}},
    {"id3v2_across_pieces", 3 * Piece, Piece - 9, Id3v2Header, 0, TagInBytes{Piece - 9, "ID3v2"}},
    {"in_the_third_piece", 3 * Piece, 2 * Piece + 77, "APETAGEX", 0, TagInBytes{2 * Piece + 77, "APEv2"}},
};

class TagSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TagSearchTest, FindsTheFirstTagInTheBytes) {
    const SearchCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.size, 0x5A);
    std::memcpy(bytes.data() + c.at, c.bytes.data(), c.bytes.size());
    const ReadAt readAt = [&bytes](std::int64_t offset, std::uint8_t* destination, std::size_t count) {
        const auto from = static_cast<std::size_t>(offset);
        const std::size_t n = from < bytes.size() ? std::min(count, bytes.size() - from) : 0;
        std::memcpy(destination, bytes.data() + from, n);
        return n;
    };

    EXPECT_EQ(findTagIn(readAt, c.searchAt, static_cast<std::int64_t>(c.size) - c.searchAt), c.found);
}

INSTANTIATE_TEST_SUITE_P(Cases, TagSearchTest, ::testing::ValuesIn(SearchCases), caseName<SearchCase>);

} // namespace
