// What an open file tells of its size, and moving its read position.

#include "analysis/io/InputFile.h"

#include "tests/analysis/ErrorCapture.h"
#include "tests/support/TempFolder.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using namespace mpeg;
namespace fs = std::filesystem;

namespace {

TEST(InputFileTest, RegularFileKnowsItsSizeAlsoWhenEmpty) {
    TempFolder folder;
    InputFile empty(folder.write("empty.bin", {}));
    InputFile some(folder.write("some.bin", std::vector<std::uint8_t>(1234, 0x55)));

    EXPECT_EQ(empty.knownSize(), 0);
    EXPECT_EQ(some.knownSize(), 1234);
}

// A file that grows is measured anew each time.
TEST(InputFileTest, SizeIsTheSizeOfTheMoment) {
    TempFolder folder;
    const std::string name = folder.write("growing.bin", std::vector<std::uint8_t>(10, 0x55));
    InputFile file(name);

    fs::resize_file(name, 5000);

    EXPECT_EQ(file.knownSize(), 5000);
}

TEST(InputFileTest, PipeAndCharacterDeviceHaveNoKnownSize) {
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opens at once, without a writer.
    InputFile pipe(fifo);
    InputFile zeros("/dev/zero");

    EXPECT_EQ(pipe.knownSize(), std::nullopt);
    EXPECT_EQ(pipe.size(), 0);
    EXPECT_EQ(zeros.knownSize(), std::nullopt);
    EXPECT_EQ(zeros.size(), 0);
}

TEST(InputFileTest, SeekMovesWhereTheNextReadBegins) {
    TempFolder folder;
    InputFile file(folder.write("counting.bin", std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    std::array<std::uint8_t, 3> bytes{};

    file.seek(5);
    file.readExact(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{5, 6, 7}));
    file.seek(0);
    file.readExact(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{0, 1, 2}));
}

// A pipe hands out its bytes once: it cannot be positioned, and says so with the system's number.
TEST(InputFileTest, PipeCannotSeek) {
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    InputFile pipe(fifo);

    const auto error = ioErrorOf([&] { pipe.seek(0); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), ESPIPE);
}

} // namespace
