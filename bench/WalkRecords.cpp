// What handing every frame to a caller costs the stream walk: the same file walked without an
// listener, with one that takes each record, and with one that also formats each record as a line
// of `mpegheader-cli --frames`. Prints the median of each and their ratios to the plain walk.
//
//   walk_records [FILE] [repetitions, default 7]
//   walk_records --make FILE HOURS
//
// Without FILE it walks a file of one hour of 128 kbit/s audio (about 138,000 frames) that it
// makes in the temporary folder and removes at the end. --make writes such a file of HOURS hours
// and ends: a long file for timing the command line itself. The audio is that of a real lame file,
// tests/data/stream/lame_cbr128.mp3: its frames, the Info frame left out, repeated; one Info-free
// stream of real side information and bit reservoir.

#include "analysis/view/FrameTable.h"
#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "bench/Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::seconds;

const std::string SourceFile = MPEGHEADER_TEST_DATA "/stream/lame_cbr128.mp3";

// 44100 samples a second, 1152 a frame.
constexpr double FramesPerHour = 3600.0 * 44100.0 / 1152.0;

class Offsets : public mpeg::WalkListener {
public:
    void record(const mpeg::FrameRecord& record) override {
        if (!record.info)
            frames.push_back(record);
    }
    std::vector<mpeg::FrameRecord> frames;
};

// Takes each record as a caller that keeps or counts them does: reads every field.
class TakesRecords : public mpeg::WalkListener {
public:
    void record(const mpeg::FrameRecord& record) override {
        ++count;
        sum += record.offset + record.length + record.bitrate + record.unusedBytes + record.reservoir;
    }
    std::int64_t count = 0;
    std::int64_t sum = 0;
};

// Formats each record as mpegheader-cli --frames writes it, into one reused buffer that is
// emptied as the console empties its own.
class FormatsRecords : public mpeg::WalkListener {
public:
    FormatsRecords() { text.reserve(std::size_t{64} << 10); }
    void record(const mpeg::FrameRecord& record) override {
        mpeg::appendFrameLine(text, record, '\t');
        if (text.size() >= (std::size_t{64} << 10)) {
            bytes += static_cast<std::int64_t>(text.size());
            text.clear();
        }
    }
    std::string text;
    std::int64_t bytes = 0;
};

void makeFile(const fs::path& file, double hours) {
    Offsets offsets;
    mpeg::probeStream(SourceFile, {.listeners = {&offsets}, .records = true});
    if (offsets.frames.empty())
        throw std::runtime_error("no frames in " + SourceFile);
    std::ifstream in(SourceFile, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto begin = static_cast<std::size_t>(offsets.frames.front().offset);
    const auto end = static_cast<std::size_t>(offsets.frames.back().offset + offsets.frames.back().length);
    const auto wanted = static_cast<std::int64_t>(hours * FramesPerHour);

    std::ofstream out(file, std::ios::binary);
    for (std::int64_t written = 0; written < wanted;
         written += static_cast<std::int64_t>(offsets.frames.size()))
        out.write(bytes.data() + begin, static_cast<std::streamsize>(end - begin));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void measure(const fs::path& file, int repetitions) {
    const std::string name = file.string();
    const mpeg::StreamInfo info = mpeg::probeStream(name); // and into the page cache
    std::vector<double> plain, taken, formatted;
    std::int64_t records = 0;
    // In turn, so that all three see the same state of the machine.
    for (int i = 0; i < repetitions; ++i) {
        plain.push_back(seconds([&] { mpeg::probeStream(name); }));
        TakesRecords taker;
        taken.push_back(seconds([&] { mpeg::probeStream(name, {.listeners = {&taker}, .records = true}); }));
        FormatsRecords formatter;
        formatted.push_back(
            seconds([&] { mpeg::probeStream(name, {.listeners = {&formatter}, .records = true}); }));
        records = taker.count;
        if (taker.sum == 0 || formatter.bytes + static_cast<std::int64_t>(formatter.text.size()) == 0)
            throw std::logic_error("no records");
    }
    const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
    std::printf("%s: %.1f MB, %lld frames, %lld records, %d runs each, medians:\n", name.c_str(), megabytes,
                static_cast<long long>(info.frames), static_cast<long long>(records), repetitions);
    const double base = median(plain);
    const auto row = [&](const char* label, const std::vector<double>& times) {
        const double time = median(times);
        std::printf("  %-34s %8.3f s  %7.1f MB/s  %6.1f ns/frame  %.3f x\n", label, time, megabytes / time,
                    time * 1e9 / static_cast<double>(std::max<std::int64_t>(records, 1)), time / base);
    };
    row("walk without records", plain);
    row("walk, records taken", taken);
    row("walk, records formatted as text", formatted);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (!arguments.empty() && arguments[0] == "--make") {
            if (arguments.size() != 3) {
                std::fprintf(stderr, "usage: walk_records --make FILE HOURS\n");
                return 2;
            }
            makeFile(arguments[1], std::stod(arguments[2]));
            return 0;
        }
        const int repetitions = arguments.size() > 1 ? std::max(1, std::stoi(arguments[1])) : 7;
        if (!arguments.empty()) {
            measure(arguments[0], repetitions);
            return 0;
        }
        const fs::path file =
            fs::temp_directory_path() / ("mpegheader-walk-" + std::to_string(::getpid()) + ".mp3");
        makeFile(file, 1);
        try {
            measure(file, repetitions);
        } catch (...) {
            fs::remove(file);
            throw;
        }
        fs::remove(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "walk_records: %s\n", error.what());
        return 1;
    }
    return 0;
}
