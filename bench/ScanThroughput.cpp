// How fast the block scan reads a file that sits in the page cache, against a plain read loop
// over the same file, and how much memory it needs.
//
//   scan_throughput [size in MiB, default 256] [repetitions, default 7] [--sparse]
//
// Makes two files of that size in the temporary folder: one of audio-like frames (random
// payload, a filler run at the end of every fourth frame) and one of nothing but 0x00, where
// every block is one long filler run, the scan's worst case. With --sparse it also scans a
// sparse file of 4 GiB to show that the memory needed does not grow with the file.
// The files are removed at the end.

#include "analysis/form/BlockScan.h"
#include "bench/Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::seconds;

constexpr std::size_t MiB = std::size_t{1} << 20;

// xorshift64: fast and good enough for payload bytes.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// MPEG 1 Layer III frames at 128 kbit/s and 44100 Hz: 417 bytes, or 418 with the padding bit,
// which the encoder sets in about every other frame to keep the rate. Every fourth frame ends
// with up to 300 filler bytes, as an encoder leaves them when a frame needs fewer bits.
void writeAudioLike(const fs::path& file, std::size_t size) {
    std::ofstream out(file, std::ios::binary);
    std::vector<std::uint8_t> chunk;
    chunk.reserve(MiB + 418);
    Random random;
    for (std::size_t written = 0, frame = 0; written < size; ++frame) {
        const bool padded = frame % 2 == 1;
        const std::size_t length = padded ? 418 : 417;
        const std::size_t start = chunk.size();
        chunk.resize(start + length);
        std::uint8_t* bytes = chunk.data() + start;
        bytes[0] = 0xFF;
        bytes[1] = 0xFB;
        bytes[2] = padded ? 0x92 : 0x90;
        bytes[3] = 0x64;
        for (std::size_t i = 4; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(random.next() >> 56);
        if (frame % 4 == 3) {
            const std::size_t run = random.next() % 300;
            std::fill(bytes + length - run, bytes + length, std::uint8_t{0x00});
        }
        if (chunk.size() >= MiB || written + chunk.size() >= size) {
            const std::size_t piece = std::min(chunk.size(), size - written);
            out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(piece));
            written += piece;
            chunk.clear();
        }
    }
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void writeZeros(const fs::path& file, std::size_t size) {
    std::ofstream out(file, std::ios::binary);
    const std::vector<char> chunk(MiB, 0);
    for (std::size_t written = 0; written < size; written += MiB)
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(MiB, size - written)));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// Reads the whole file in 1 MiB pieces and returns the number of bytes.
std::uint64_t plainRead(const fs::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw std::runtime_error("cannot open " + file.string());
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(MiB);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.get(), MiB);
        if (got <= 0)
            break;
        total += static_cast<std::uint64_t>(got);
    }
    ::close(descriptor);
    return total;
}

// Scans the file with callbacks that do nothing a compiler could drop; returns the blocks seen.
std::int64_t scan(const fs::path& file, std::int64_t columnCount) {
    std::int64_t blocks = 0;
    int largest = 0;
    const mpeg::ScanCallbacks callbacks{
        [](std::int64_t) {}, [&largest](std::int64_t, int value) { largest = std::max(largest, value); },
        [&blocks] {
            ++blocks;
        }};
    mpeg::ScanBlocks(file.string(), columnCount, callbacks);
    if (largest < 2 && blocks > 0)
        throw std::logic_error("a filler run below 2");
    return blocks;
}

long peakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures {
    double scanMBs;
    double readMBs;
};

// Alternates the two so that both see the same state of the machine; takes the median of each.
Figures measure(const fs::path& file, int repetitions) {
    const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
    plainRead(file); // into the page cache, whatever the writing left there
    std::vector<double> scanTimes;
    std::vector<double> readTimes;
    for (int i = 0; i < repetitions; ++i) {
        readTimes.push_back(seconds([&] { plainRead(file); }));
        scanTimes.push_back(seconds([&] { scan(file, 460); }));
    }
    return {megabytes / median(scanTimes), megabytes / median(readTimes)};
}

struct TempFiles {
    fs::path folder;
    TempFiles()
        : folder(fs::temp_directory_path() / ("mpegheader-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~TempFiles() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::size_t sizeMiB = 256;
    int repetitions = 7;
    bool sparse = false;
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--sparse")
            sparse = true;
        else
            numbers.push_back(argument);
    }
    if (!numbers.empty())
        sizeMiB = std::stoul(numbers[0]);
    if (numbers.size() > 1)
        repetitions = std::max(1, std::stoi(numbers[1]));
    const std::size_t size = sizeMiB * MiB;

    try {
        TempFiles temp;
        const fs::path small = temp.folder / "small.mp3";
        const fs::path audio = temp.folder / "audio-like.mp3";
        const fs::path zeros = temp.folder / "zeros.bin";
        writeAudioLike(small, 4096);
        writeAudioLike(audio, size);
        writeZeros(zeros, size);

        std::printf("files of %zu MiB in %s\n", sizeMiB, temp.folder.c_str());

        // ru_maxrss only grows, so each line shows the peak up to that point; the files were
        // written in 1 MiB pieces and add nothing of their size.
        std::printf("\npeak RSS (ru_maxrss)\n");
        std::printf("%-34s %8ld KiB\n", "before any scan", peakRssKiB());
        scan(small, 460);
        std::printf("%-34s %8ld KiB\n", "after scanning 4 KiB", peakRssKiB());
        scan(audio, 460);
        std::printf("%-34s %8ld KiB\n", ("after scanning " + std::to_string(sizeMiB) + " MiB").c_str(),
                    peakRssKiB());
        if (sparse) {
            const fs::path big = temp.folder / "sparse.bin";
            { std::ofstream create(big, std::ios::binary); }
            fs::resize_file(big, std::uintmax_t{4} << 30);
            const double took = seconds([&] { scan(big, 460); });
            std::printf("%-34s %8ld KiB  (%.0f MB/s: the system fills the holes page by page)\n",
                        "after scanning 4 GiB (sparse)", peakRssKiB(), 4294967296.0 / 1e6 / took);
            fs::remove(big);
        }
        std::fflush(stdout);

        std::printf("\nthroughput, page cache warm, median of %d runs\n", repetitions);
        std::printf("%-12s %12s %12s %8s\n", "file", "scan MB/s", "read MB/s", "ratio");
        for (const auto& [name, file] : {std::pair{"audio-like", audio}, std::pair{"all 0x00", zeros}}) {
            const Figures figures = measure(file, repetitions);
            std::printf("%-12s %12.0f %12.0f %8.2f\n", name, figures.scanMBs, figures.readMBs,
                        figures.scanMBs / figures.readMBs);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scan_throughput: %s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
