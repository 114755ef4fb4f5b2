// The bit-flip experiment: how often the Layer III main-data check (MainDataCheck) notices one
// flipped bit in the main data of a file, against what ffmpeg and mpg123 say about the same file.
// For each flip, at a random bit of the frames' main-data bytes (never a header or side
// information), it tells which frame's granules hold the bit (or none: ancillary data), whether
// the check flags exactly that frame, whether `ffmpeg -v error` prints anything, whether ffmpeg at
// its info level prints "overread", and whether `mpg123 -t` prints an error or warning. Prints one
// Markdown row per file.
//
//   main_data_flips [--flips N] [--seed S] FILE...
//   main_data_flips --time FILE [runs]
//
// --time checks every frame of FILE (read from disk each run) and runs `mpg123 -t -q FILE`, and
// prints the median wall time of each over `runs` runs (default 5).

#include "analysis/Layer3MainData.h"
#include "analysis/Layer3SideInfo.h"
#include "bench/Timing.h"
#include "tests/analysis/FileFrames.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::uint8_t> readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The standard output and error of a shell command.
std::string outputOf(const std::string& command) {
    std::string text;
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t count = 0;
        while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            text.append(buffer.data(), count);
        ::pclose(pipe);
    }
    return text;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Where the main data of a stream stands: main-data byte index to file offset, and the bits of
// each frame's granules counted in main-data bits.
struct MainDataMap {
    std::vector<std::size_t> fileOffsetOf;
    std::vector<std::pair<std::size_t, std::size_t>> frameBits; // [first, end); empty when unknown
};

MainDataMap mapMainData(const std::vector<FileFrame>& frames) {
    MainDataMap map;
    for (const FileFrame& frame : frames) {
        const auto info = mpeg::parseLayer3SideInfo(frame.bytes, frame.shape);
        const std::size_t own = map.fileOffsetOf.size();
        const std::size_t start = mpeg::HeaderSize + (frame.shape.crc ? 2u : 0u) +
                                  static_cast<std::size_t>(mpeg::sideInfoSize(frame.shape));
        for (std::size_t at = start; at < frame.bytes.size(); ++at)
            map.fileOffsetOf.push_back(frame.offset + at);
        if (!info || static_cast<std::size_t>(info->mainDataBegin) > own) {
            map.frameBits.emplace_back(0, 0);
            continue;
        }
        const std::size_t first = (own - static_cast<std::size_t>(info->mainDataBegin)) * 8;
        map.frameBits.emplace_back(first, first + static_cast<std::size_t>(info->mainDataBits));
    }
    return map;
}

std::optional<std::size_t> ownerOf(const MainDataMap& map, std::size_t bit) {
    for (std::size_t frame = 0; frame < map.frameBits.size(); ++frame)
        if (bit >= map.frameBits[frame].first && bit < map.frameBits[frame].second)
            return frame;
    return std::nullopt;
}

std::set<std::size_t> flaggedFrames(const std::vector<std::uint8_t>& file) {
    mpeg::MainDataCheck check;
    std::set<std::size_t> flagged;
    const auto frames = framesOf(file);
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (check.frame(frames[i].bytes, frames[i].shape).outcome == mpeg::MainDataCheck::Outcome::Damaged)
            flagged.insert(i);
    return flagged;
}

struct Tally {
    int flips = 0;
    int inGranules = 0;       // the bit belongs to a frame's granules
    int flaggedRight = 0;     // ... and the check flagged exactly that frame
    int flaggedWrong = 0;     // the check flagged another frame (or more than one)
    int ancillaryFlagged = 0; // a bit outside every granule, flagged anyway
    int ffmpegError = 0, ffmpegOverread = 0, mpg123Complaint = 0;
    int ffmpegErrorInGranules = 0, mpg123InGranules = 0;
    int onlyCheck = 0; // the check flagged a frame, neither ffmpeg (overread) nor mpg123 said anything
    int onlyTools = 0; // ffmpeg (overread) or mpg123 said something, the check flagged nothing
};

Tally experiment(const std::string& name, int flips, std::mt19937& random) {
    const std::vector<std::uint8_t> file = readFile(name);
    const MainDataMap map = mapMainData(framesOf(file));
    const std::string scratch = "/tmp/main_data_flips_" + std::to_string(::getpid()) + ".mp3";
    Tally tally;
    if (map.fileOffsetOf.empty() || !flaggedFrames(file).empty()) {
        std::fprintf(stderr, "%s: no main data, or damage before any flip\n", name.c_str());
        return tally;
    }
    std::uniform_int_distribution<std::size_t> pick(0, map.fileOffsetOf.size() * 8 - 1);
    for (int flip = 0; flip < flips; ++flip) {
        const std::size_t bit = pick(random);
        std::vector<std::uint8_t> changed = file;
        changed[map.fileOffsetOf[bit / 8]] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
        const std::optional<std::size_t> owner = ownerOf(map, bit);
        const std::set<std::size_t> flagged = flaggedFrames(changed);
        writeFile(scratch, changed);
        const std::string ffmpeg =
            outputOf("ffmpeg -nostdin -hide_banner -v level+info -i " + scratch + " -f null - ");
        const bool ffmpegError = contains(ffmpeg, "[error]") || contains(ffmpeg, "[fatal]");
        const std::string mpg123 = outputOf("mpg123 -t " + scratch);
        const bool mpg123Complaint = contains(mpg123, "error") || contains(mpg123, "warning") ||
                                     contains(mpg123, "Warning") || contains(mpg123, "problem");
        const bool tools = contains(ffmpeg, "overread") || ffmpegError || mpg123Complaint;
        ++tally.flips;
        tally.onlyCheck += !flagged.empty() && !tools ? 1 : 0;
        tally.onlyTools += flagged.empty() && tools ? 1 : 0;
        tally.ffmpegError += ffmpegError ? 1 : 0;
        tally.ffmpegOverread += contains(ffmpeg, "overread") ? 1 : 0;
        tally.mpg123Complaint += mpg123Complaint ? 1 : 0;
        if (owner) {
            ++tally.inGranules;
            tally.flaggedRight += flagged == std::set<std::size_t>{*owner} ? 1 : 0;
            tally.flaggedWrong += !flagged.empty() && flagged != std::set<std::size_t>{*owner} ? 1 : 0;
            tally.ffmpegErrorInGranules += ffmpegError ? 1 : 0;
            tally.mpg123InGranules += mpg123Complaint ? 1 : 0;
        } else {
            tally.ancillaryFlagged += flagged.empty() ? 0 : 1;
        }
    }
    std::remove(scratch.c_str());
    return tally;
}

int timeFile(const std::string& name, int runs) {
    std::vector<double> ours, theirs;
    std::size_t frames = 0, damaged = 0;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(bench::seconds([&] {
            const std::vector<std::uint8_t> file = readFile(name);
            mpeg::MainDataCheck check;
            frames = damaged = 0;
            for (const FileFrame& frame : framesOf(file)) {
                ++frames;
                damaged +=
                    check.frame(frame.bytes, frame.shape).outcome == mpeg::MainDataCheck::Outcome::Damaged;
            }
        }));
        int status = 0;
        theirs.push_back(bench::seconds([&] { status = std::system(("mpg123 -t -q " + name).c_str()); }));
        if (status != 0)
            std::fprintf(stderr, "mpg123 -t -q exited with %d\n", status);
    }
    const double size = static_cast<double>(readFile(name).size()) / 1e6;
    std::printf("%s: %zu frames (%.1f MB), %zu damaged\n", name.c_str(), frames, size, damaged);
    std::printf("main-data check: %.3f s (%.0f MB/s, %.0f frames/ms)\n", bench::median(ours),
                size / bench::median(ours), static_cast<double>(frames) / bench::median(ours) / 1000);
    std::printf("mpg123 -t:       %.3f s (%.0f MB/s)\n", bench::median(theirs), size / bench::median(theirs));
    std::printf("ratio mpg123 / check: %.1f\n", bench::median(theirs) / bench::median(ours));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--time")
        return timeFile(args[1], args.size() >= 3 ? std::atoi(args[2].c_str()) : 5);
    int flips = 100;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--flips" && i + 1 < args.size())
            flips = std::atoi(args[++i].c_str());
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = static_cast<unsigned>(std::atoi(args[++i].c_str()));
        else
            files.push_back(args[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: main_data_flips [--flips N] [--seed S] FILE... | --time FILE [runs]\n");
        return 2;
    }
    std::mt19937 random(seed);
    std::printf("| file | flips | in granules | flagged at its frame | another frame | ancillary flagged | "
                "ffmpeg -v error (all / in granules) | ffmpeg overread | mpg123 -t (all / in granules) | "
                "check only | tools only |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& file : files) {
        const Tally t = experiment(file, flips, random);
        const auto slash = file.find_last_of('/');
        std::printf("| %s | %d | %d | %d | %d | %d | %d / %d | %d | %d / %d | %d | %d |\n",
                    file.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), t.flips, t.inGranules,
                    t.flaggedRight, t.flaggedWrong, t.ancillaryFlagged, t.ffmpegError,
                    t.ffmpegErrorInGranules, t.ffmpegOverread, t.mpg123Complaint, t.mpg123InGranules,
                    t.onlyCheck, t.onlyTools);
        std::fflush(stdout);
    }
    return 0;
}
