// Looking ahead through the reader's buffer gives the file's bytes, wherever the buffer's edges
// fall, and nothing past the limit or the end.

#include "analysis/io/LookaheadReader.h"

#include "analysis/io/InputFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace mpeg;

namespace {

// Walks a reader forward over a file of pseudo-random bytes and compares each peek with the vector
// the file was written from. Each table row sets buffer, file size, limit and stride for one walk.
// A separate test covers a limit set beyond the real data, where the reported end has to drop once
// a peek comes up short.
struct WalkCase {
    const char* name;
    std::size_t capacity;
    std::size_t fileSize;
    std::int64_t limit;
    std::int64_t maxStep; // how far the position moves at a time; past the buffer when large
};

const WalkCase WalkCases[] = {
    {"SmallBuffer", 64, 5000, LookaheadReader::NoLimit, 20},
    {"StepsPastTheBuffer", 64, 20000, LookaheadReader::NoLimit, 500},
    {"LimitBeforeTheEnd", 100, 6000, 4321, 40},
    {"LimitPastTheEnd", 100, 3000, 9000, 40},
    {"DefaultBuffer", LookaheadReader::DefaultCapacity, (std::size_t{3} << 20) + 17, LookaheadReader::NoLimit,
     200000},
};

class LookaheadWalkTest : public ::testing::TestWithParam<WalkCase> {
protected:
    TempFolder folder;
};

TEST_P(LookaheadWalkTest, PeeksGiveTheFilesBytes) {
    const WalkCase& c = GetParam();
    // The fixed seed makes content, offsets and steps the same in each run, so a failure repeats.
    std::mt19937 random(7);
    std::vector<std::uint8_t> content(c.fileSize);
    for (auto& byte : content)
        byte = static_cast<std::uint8_t>(random());
    InputFile file(folder.write("f", content));
    LookaheadReader reader(file, c.capacity);
    reader.setLimit(c.limit);
    const std::int64_t end = std::min<std::int64_t>(c.limit, static_cast<std::int64_t>(c.fileSize));

    std::int64_t position = 0;
    while (position <= end) {
        for (int look = 0; look < 4; ++look) {
            const auto count = static_cast<std::size_t>(random() % (reader.maxLookahead() / 2 + 1));
            // Offset and count are each at most half of maxLookahead(), so the range asked for
            // never ends further ahead of the position than the reader allows: with 64, at most 32
            // + 32.
            const std::int64_t offset =
                position + static_cast<std::int64_t>(random() % (reader.maxLookahead() / 2 + 1));
            const auto bytes = reader.peek(offset, count);
            // With end 4321, offset 4300 and count 40 give 21 bytes; offset 4330 gives -9, clamped
            // to 0.
            const std::int64_t expected =
                std::clamp<std::int64_t>(end - offset, 0, static_cast<std::int64_t>(count));
            ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), expected)
                << "at " << offset << " count " << count;
            ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin() + offset));
        }
        // At least 1, or the loop might not end.
        position += 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(c.maxStep));
        reader.advanceTo(position);
        ASSERT_EQ(reader.position(), position);
    }
    EXPECT_EQ(reader.dataEnd(), end);
}

INSTANTIATE_TEST_SUITE_P(Walks, LookaheadWalkTest, ::testing::ValuesIn(WalkCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(LookaheadReaderTest, AFileShorterThanItsLimitEndsWhereItsDataEnds) {
    TempFolder folder;
    InputFile file(folder.write("f", std::vector<std::uint8_t>(1000, 0x55)));
    LookaheadReader reader(file, 256);
    reader.setLimit(5000); // as if the file had shrunk after its size was taken
    EXPECT_EQ(reader.dataEnd(), 5000);

    reader.advanceTo(990);
    // Only bytes 995 to 999 exist.
    EXPECT_EQ(reader.peek(995, 10).size(), 5u);
    EXPECT_EQ(reader.dataEnd(), 1000);
    // Below the limit of 5000 but past the data.
    reader.advanceTo(3000);
    EXPECT_TRUE(reader.peek(3000, 1).empty());
}

} // namespace
