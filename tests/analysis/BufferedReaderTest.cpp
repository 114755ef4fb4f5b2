// Reading a file in pieces through a buffer gives back the file, whatever the sizes.

#include "analysis/io/BufferedReader.h"

#include "analysis/io/InputFile.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

struct PieceCase {
    std::size_t capacity;
    std::size_t fileSize;
    std::vector<std::size_t> pieces; // read sizes, used in turn
};

const PieceCase PieceCases[] = {
    // Blocks straddling the buffer's end, at several offsets.
    {1000, 5938, {417}},
    {416, 5000, {417}},
    {417, 5004, {417}},
    {418, 5000, {417}},
    // Pieces larger than the whole buffer, and a buffer of a single byte.
    {7, 3000, {417, 1, 20, 3}},
    {1, 1000, {417}},
    // The default buffer, with the file ending inside a block and on a buffer boundary.
    {BufferedReader::DefaultCapacity, (std::size_t{3} << 20) + 100, {417}},
    {BufferedReader::DefaultCapacity, std::size_t{2} << 20, {417, 4096}},
};

class BufferedReaderTest : public ::testing::TestWithParam<PieceCase> {
protected:
    TempFolder folder;
};

TEST_P(BufferedReaderTest, PiecesJoinToTheFile) {
    const PieceCase& c = GetParam();
    std::vector<std::uint8_t> content(c.fileSize);
    std::mt19937 random(static_cast<unsigned>(c.fileSize + c.capacity));
    for (auto& byte : content)
        byte = static_cast<std::uint8_t>(random());
    InputFile file(folder.write("random.bin", content));
    BufferedReader reader(file, c.capacity);

    // Copies (read) and views (next) in turn: both hand out the file in order.
    std::vector<std::uint8_t> joined;
    std::vector<std::uint8_t> piece;
    int inPlace = 0;
    for (std::size_t turn = 0;; ++turn) {
        const std::size_t wanted = c.pieces[turn % c.pieces.size()];
        piece.assign(wanted, 0);
        std::span<const std::uint8_t> got;
        if (turn % 2 == 0) {
            got = reader.next(wanted, piece.data());
            inPlace += got.data() != piece.data() ? 1 : 0;
        } else {
            got = {piece.data(), reader.read(piece.data(), wanted)};
        }
        ASSERT_LE(got.size(), wanted);
        joined.insert(joined.end(), got.begin(), got.end());
        if (got.size() < wanted)
            break;
        ASSERT_LE(joined.size(), content.size()) << "read past the end";
    }

    EXPECT_EQ(joined, content);
    // Pieces that lie whole in the buffer are handed out where they lie, not copied.
    if (c.capacity >= 4 * c.pieces.front() && c.fileSize >= c.capacity) {
        EXPECT_GT(inPlace, 0);
    }
    EXPECT_EQ(reader.read(piece.data(), 1), 0u) << "a read after the end";
}

// Bytes read from the file before the reader was made come first, then the file from where they
// ended, also when they fill the buffer whole.
TEST_P(BufferedReaderTest, BytesReadAlreadyComeFirst) {
    const PieceCase& c = GetParam();
    std::vector<std::uint8_t> content(c.fileSize);
    std::mt19937 random(static_cast<unsigned>(c.fileSize * 3 + c.capacity));
    for (auto& byte : content)
        byte = static_cast<std::uint8_t>(random());
    InputFile file(folder.write("random.bin", content));
    std::vector<std::uint8_t> first(std::min<std::size_t>({4, c.capacity, c.fileSize}));
    file.readExact(first.data(), first.size());
    BufferedReader reader(file, first, c.capacity);

    std::vector<std::uint8_t> joined;
    std::vector<std::uint8_t> piece(c.pieces.front());
    for (;;) {
        const auto got = reader.next(piece.size(), piece.data());
        joined.insert(joined.end(), got.begin(), got.end());
        if (got.size() < piece.size())
            break;
    }

    EXPECT_EQ(joined, content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BufferedReaderTest, ::testing::ValuesIn(PieceCases), [](const auto& row) {
    return "Capacity" + std::to_string(row.param.capacity) + "File" + std::to_string(row.param.fileSize) +
           "Piece" + std::to_string(row.param.pieces.front());
});

} // namespace
