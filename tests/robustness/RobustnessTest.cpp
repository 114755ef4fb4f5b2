// Odd and hostile inputs: pipes, awkward file names, files that change while they are read,
// files over 4 GiB, and the resources a long session of commands must not leak.
#include "analysis/form/BlockScan.h"
#include "analysis/form/HeaderDecoder.h"
#include "analysis/io/IoError.h"
#include "tests/support/AddressSanitizer.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> GoodHeader{0xFF, 0xFB, 0x90, 0x64};

class Robustness : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder_ / name; }

    // A file of `blocks` blocks whose block b has a fill run of 2 + b % 100, starting with a
    // valid frame header.
    std::string writeBlocks(const std::string& name, int blocks) const {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blocks) * mpeg::BlockSize, 0x41);
        for (int b = 0; b < blocks; ++b)
            for (int k = 0; k < b % 100; ++k)
                bytes[static_cast<std::size_t>(b) * mpeg::BlockSize + 415 - k] = 0xFF;
        std::copy(GoodHeader.begin(), GoodHeader.end(), bytes.begin());
        return write(name, bytes);
    }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return folder_.write(name, bytes);
    }

    TempFolder folder_;
};

struct ScanResult {
    std::int64_t scale = -1;
    std::vector<int> columns;
    int blocks = 0;
};

ScanResult scan(const std::string& file, std::int64_t columnCount,
                const std::function<void(int)>& onBlock = {}) {
    ScanResult result;
    mpeg::ScanBlocks(file, columnCount,
                     {.reportScale = [&](std::int64_t scale) { result.scale = scale; },
                      .reportColumn = [&](std::int64_t, int value) { result.columns.push_back(value); },
                      .yieldToEvents =
                          [&] {
                              ++result.blocks;
                              if (onBlock)
                                  onBlock(result.blocks);
                          }});
    return result;
}

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

} // namespace

// A named pipe with no writer must not block the caller: it reads as an empty file.
TEST_F(Robustness, PipeWithoutWriterReadsAsEmptyFile) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    try {
        mpeg::ReadHeaderBytes(fifo);
        FAIL() << "a pipe without data has no header";
    } catch (const mpeg::IoError& error) {
        EXPECT_EQ(error.code(), mpeg::IoError::ReadPastEnd);
        EXPECT_STREQ(error.what(), "Versuch hinter dem Dateiende zu lesen");
    }
    const ScanResult result = scan(fifo, 460);
    EXPECT_EQ(result.scale, 0);
    EXPECT_TRUE(result.columns.empty());
}

// With a writer, the pipe's data is read as it comes, also in pieces smaller than a block.
TEST_F(Robustness, PipeWithWriterIsScannedToItsEnd) {
    const std::string fifo = path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::vector<std::uint8_t> block(mpeg::BlockSize, 0x41);
        for (int b = 0; b < 5; ++b) {
            block[415] = b == 3 ? 0x00 : 0x41; // block 3 has a fill run of 3
            for (std::size_t at = 0; at < block.size(); at += 100) {
                std::fwrite(block.data() + at, 1, std::min<std::size_t>(100, block.size() - at), out);
                std::fflush(out);
            }
        }
        std::fclose(out);
    });
    // The open must not race the writer into an empty read: wait until it has the pipe open.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const ScanResult result = scan(fifo, 460);
    writer.join();
    EXPECT_EQ(result.scale, 0); // a pipe has no size
    EXPECT_EQ(result.columns, (std::vector<int>{2, 2, 2, 3, 2}));
}

// Names reach the file system byte for byte: no shell, no globbing, no option parsing.
TEST_F(Robustness, AwkwardFileNamesAreOpenedAsTheyAre) {
    const std::vector<std::string> names{
        "with space.mp3",
        "quote'and\"double.mp3",
        "new\nline.mp3",
        "-leading-dash.mp3",
        "--help",
        "Ärger_über_Öl.mp3",
        std::string("not\xff\xfeutf8.mp3"),
        "*.mp3",
        "$(touch x).mp3",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string file = write(name, GoodHeader);
        mpeg::HeaderTexts = {};
        ASSERT_NO_THROW(mpeg::ReadHeaderBytes(file));
        mpeg::DecodeHeader();
        EXPECT_EQ(mpeg::HeaderTexts[0], "Sync ok");
        EXPECT_EQ(mpeg::HeaderTexts[4], "128 kBit/s");
    }
    EXPECT_FALSE(fs::exists(path("x"))) << "a name was run as a command";
}

// A file that grows while it is scanned is read on to its new end; the scale stays the one
// taken from the size at the start.
TEST_F(Robustness, GrowingFileIsReadToItsNewEnd) {
    const std::string file = writeBlocks("grows.mp3", 10);
    const ScanResult result = scan(file, 10, [&](int block) {
        if (block == 5) {
            std::ofstream out(file, std::ios::binary | std::ios::app);
            const std::vector<char> more(5 * mpeg::BlockSize, 0x00);
            out.write(more.data(), static_cast<std::streamsize>(more.size()));
        }
    });
    EXPECT_EQ(result.scale, 1);
    ASSERT_EQ(result.columns.size(), 15u);
    EXPECT_EQ(result.columns[9], 11);
    EXPECT_EQ(result.columns[14], 417);
}

// A file deleted while it is scanned is still read to its end through the open descriptor.
TEST_F(Robustness, DeletedFileIsReadToItsEnd) {
    const std::string file = writeBlocks("deleted.mp3", 40);
    const ScanResult result = scan(file, 40, [&](int block) {
        if (block == 1)
            fs::remove(file);
    });
    ASSERT_FALSE(fs::exists(file));
    ASSERT_EQ(result.columns.size(), 40u);
    for (int b = 0; b < 40; ++b)
        EXPECT_EQ(result.columns[static_cast<std::size_t>(b)], 2 + b % 100) << "block " << b;
}

// Every command, successful or failed, gives back its descriptor.
TEST_F(Robustness, DescriptorCountStaysFlatOverManyCommands) {
    const std::string good = writeBlocks("good.mp3", 3);
    const std::string shortFile = write("short.mp3", {0xFF, 0xFB, 0x90});
    const std::string missing = path("missing.mp3");
    const int before = openDescriptors();

    for (int i = 0; i < 10000; ++i) {
        mpeg::ReadHeaderBytes(good);
        mpeg::DecodeHeader();
        for (const std::string& bad : {shortFile, missing, folder_.path().string()})
            EXPECT_THROW(mpeg::ReadHeaderBytes(bad), mpeg::IoError);
        scan(good, 460);
        EXPECT_THROW(scan(missing, 460), mpeg::IoError);
        // A front end's callback that fails ends the scan by an exception; the file still closes.
        EXPECT_THROW(scan(good, 460, [](int) { throw std::runtime_error("stop"); }), std::runtime_error);
    }
    EXPECT_EQ(openDescriptors(), before);
}

namespace {

// Peak resident memory, in KiB, of a child process that scans `file` to its end.
long peakMemoryOfScanKiB(const std::string& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            scan(file, 460);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

// The scan holds one buffer per open file: its memory does not grow with the file.
TEST_F(Robustness, ScanOfFourGibibytesNeedsNoMoreMemoryThanOfFourKibibytes) {
    if (UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine count toward the peak; "
                        "the plain build measures it";
    const std::string small = writeBlocks("small.mp3", 10);
    const std::string large = writeBlocks("large.mp3", 1);
    std::error_code error;
    fs::resize_file(large, (std::uintmax_t{4} << 30) + 4096, error);
    if (error)
        GTEST_SKIP() << "the temporary folder cannot hold a sparse 4 GiB file: " << error.message();

    const long smallKiB = peakMemoryOfScanKiB(small);
    const long largeKiB = peakMemoryOfScanKiB(large);
    ASSERT_GT(smallKiB, 0);
    ASSERT_GT(largeKiB, 0);
    std::printf("peak memory of a scan: 4 KiB file %ld KiB, 4 GiB file %ld KiB\n", smallKiB, largeKiB);
    // The large file fills the scan's 1 MiB read buffer, which the small one touches a page of;
    // the allocator and the loader add a few pages either way (1020 to 1088 KiB measured).
    EXPECT_LE(largeKiB - smallKiB, 1024 + 128);
}
