// The bit-flip experiment: how often the look inside the frames notices one flipped bit, and at
// which frame, against what ffmpeg and mpg123 say about the same file.
//
//   main_data_flips [--flips N] [--seed S] [--header] FILE...    Layer III
//   main_data_flips --layer2 [--flips N] [--seed S] [--header] FILE...    Layer II with CRCs
//   main_data_flips --time FILE [runs]
//
// Layer III: each flip hits a random bit of some frame's granules (the bits its part2_3_length
// covers, from main_data_begin on: never a header, side information or ancillary data), one flip
// per copy of the file. For each it tells whether the main-data check (MainDataCheck) flags a
// frame, whether it flags exactly the frame whose granules hold the bit, whether `ffmpeg -v error`
// prints anything, whether ffmpeg at its info level prints "overread", and whether `mpg123 -t`
// prints an error or warning: each tool counts when it complains more than of the file unchanged.
//
// Layer II: each flip hits a random bit of a CRC-protected frame's bit allocation (its length from
// the allocation tables below, written here apart from the check's), and the CRC check
// (layer12CrcMatches) is set against `ffmpeg -v error`, `ffmpeg -err_detect crccheck -v error` and
// `mpg123 -t`.
//
// Prints one Markdown row per file (--header: the table's head first).
//
// --time checks every frame of FILE (read from disk each run) and runs `mpg123 -t -q FILE`, and
// prints the median wall time of each over `runs` runs (default 5).

#include "analysis/format/Layer12Crc.h"
#include "analysis/format/Layer3SideInfo.h"
#include "analysis/layer3/Layer3MainData.h"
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

// How often `part` stands in `text`.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string baseName(const std::string& file) {
    const auto slash = file.find_last_of('/');
    return file.substr(slash == std::string::npos ? 0 : slash + 1);
}

// What the other tools say about a file: how many complaints of each kind.
struct ToolComplaints {
    int ffmpegError = 0;    // lines of ffmpeg -v error
    int ffmpegOverread = 0; // "overread" of ffmpeg at -v info
    int ffmpegCrc = 0;      // lines of ffmpeg -err_detect crccheck -v error
    int mpg123 = 0;         // errors, warnings and problems of mpg123 -t
};

ToolComplaints askTools(const std::string& file, bool crc) {
    ToolComplaints complaints;
    const std::string ffmpeg =
        outputOf("ffmpeg -nostdin -hide_banner -v level+info -i " + file + " -f null -");
    complaints.ffmpegError = occurrences(ffmpeg, "[error]") + occurrences(ffmpeg, "[fatal]");
    complaints.ffmpegOverread = occurrences(ffmpeg, "overread");
    if (crc)
        complaints.ffmpegCrc = occurrences(
            outputOf("ffmpeg -nostdin -hide_banner -v error -err_detect crccheck -i " + file + " -f null -"),
            "\n");
    const std::string mpg123 = outputOf("mpg123 -t " + file);
    complaints.mpg123 = occurrences(mpg123, "error") + occurrences(mpg123, "warning") +
                        occurrences(mpg123, "Warning") + occurrences(mpg123, "problem");
    return complaints;
}

// Which tools complain of a changed file more than of the file as it was: ffmpeg says "overread"
// of healthy 24 kHz files (its scale factor bands 17 and 18 there are not the standard's) and of
// libshine's, and only more of them counts.
struct ToolVerdicts {
    bool ffmpegError = false;
    bool ffmpegOverread = false;
    bool ffmpegCrc = false;
    bool mpg123 = false;

    ToolVerdicts(const ToolComplaints& changed, const ToolComplaints& before)
        : ffmpegError(changed.ffmpegError > before.ffmpegError)
        , ffmpegOverread(changed.ffmpegOverread > before.ffmpegOverread)
        , ffmpegCrc(changed.ffmpegCrc > before.ffmpegCrc)
        , mpg123(changed.mpg123 > before.mpg123) {}

    bool any() const { return ffmpegError || ffmpegOverread || ffmpegCrc || mpg123; }
};

// Where the granules of a stream stand: main-data byte index to file offset, and the bits of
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

// The main-data bits of every frame's granules, each with its frame: the bits a flip may hit.
std::vector<std::pair<std::size_t, std::size_t>> granuleBits(const MainDataMap& map) {
    std::vector<std::pair<std::size_t, std::size_t>> bits; // bit, frame
    for (std::size_t frame = 0; frame < map.frameBits.size(); ++frame)
        for (std::size_t bit = map.frameBits[frame].first; bit < map.frameBits[frame].second; ++bit)
            if (bit / 8 < map.fileOffsetOf.size())
                bits.emplace_back(bit, frame);
    return bits;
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

std::set<std::size_t> crcFailures(const std::vector<std::uint8_t>& file) {
    std::set<std::size_t> failed;
    const auto frames = framesOf(file);
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (mpeg::layer12CrcMatches(frames[i].bytes, frames[i].shape) == false)
            failed.insert(i);
    return failed;
}

struct Tally {
    int flips = 0;
    int found = 0;     // the check flagged some frame
    int atFrame = 0;   // ... exactly the flipped one
    int elsewhere = 0; // ... another one, or more than the flipped one
    int ffmpegError = 0, ffmpegOverread = 0, ffmpegCrc = 0, mpg123 = 0;
    int toolsOnly = 0; // a tool said something, the check flagged nothing
    int checkOnly = 0; // the check flagged a frame, no tool said anything

    void add(const std::set<std::size_t>& flagged, std::size_t frame, const ToolVerdicts& tools) {
        ++flips;
        found += flagged.empty() ? 0 : 1;
        atFrame += flagged == std::set<std::size_t>{frame} ? 1 : 0;
        elsewhere += !flagged.empty() && flagged != std::set<std::size_t>{frame} ? 1 : 0;
        ffmpegError += tools.ffmpegError ? 1 : 0;
        ffmpegOverread += tools.ffmpegOverread ? 1 : 0;
        ffmpegCrc += tools.ffmpegCrc ? 1 : 0;
        mpg123 += tools.mpg123 ? 1 : 0;
        toolsOnly += flagged.empty() && tools.any() ? 1 : 0;
        checkOnly += !flagged.empty() && !tools.any() ? 1 : 0;
    }
};

std::string scratchName(const std::string& file) {
    return "/tmp/main_data_flips_" + std::to_string(::getpid()) + "_" + baseName(file);
}

std::optional<Tally> layer3Flips(const std::string& name, int flips, std::mt19937& random) {
    const std::vector<std::uint8_t> file = readFile(name);
    const MainDataMap map = mapMainData(framesOf(file));
    const auto bits = granuleBits(map);
    if (bits.empty() || !flaggedFrames(file).empty()) {
        std::fprintf(stderr, "%s: no granules, or damage before any flip\n", name.c_str());
        return std::nullopt;
    }
    const ToolComplaints before = askTools(name, false);
    const std::string scratch = scratchName(name);
    std::uniform_int_distribution<std::size_t> pick(0, bits.size() - 1);
    Tally tally;
    for (int flip = 0; flip < flips; ++flip) {
        const auto [bit, frame] = bits[pick(random)];
        std::vector<std::uint8_t> changed = file;
        changed[map.fileOffsetOf[bit / 8]] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
        writeFile(scratch, changed);
        tally.add(flaggedFrames(changed), frame, ToolVerdicts(askTools(scratch, false), before));
    }
    std::remove(scratch.c_str());
    return tally;
}

// Layer II bit allocation: nbal, the bits of each subband's allocation, in runs of subbands, by
// allocation table (the tables of MPEG 1, chosen by sampling rate and bitrate per channel, and the
// one of MPEG 2's lower sampling rates).
struct AllocationRun {
    int subbands;
    int nbal;
};
std::vector<AllocationRun> allocationRuns(const mpeg::FrameShape& shape, int sblimit) {
    if (shape.version != mpeg::MpegVersion::Mpeg1)
        return {{4, 4}, {7, 3}, {19, 2}}; // 30 subbands
    switch (sblimit) {
    case 8:
        return {{2, 4}, {6, 3}};
    case 12:
        return {{2, 4}, {10, 3}};
    case 27:
        return {{11, 4}, {12, 3}, {4, 2}};
    default:
        return {{11, 4}, {12, 3}, {7, 2}}; // 30 subbands
    }
}

// The bits of a protected Layer II frame's bit allocation, after the header and the CRC word.
int allocationBits(const FileFrame& frame) {
    const mpeg::FrameShape& shape = frame.shape;
    const int sblimit = mpeg::layer2Subbands(shape, static_cast<int>(frame.bytes.size()));
    const int channels = shape.mode == mpeg::MonoMode ? 1 : 2;
    // In joint stereo the subbands from the bound on carry one allocation for both channels.
    const int bound = shape.mode == mpeg::JointStereoMode ? 4 * (shape.modeExtension + 1) : sblimit;
    int bits = 0, subband = 0;
    for (const AllocationRun& run : allocationRuns(shape, sblimit))
        for (int i = 0; i < run.subbands; ++i, ++subband)
            bits += run.nbal * (subband < bound ? channels : 1);
    return bits;
}

std::optional<Tally> layer2Flips(const std::string& name, int flips, std::mt19937& random) {
    const std::vector<std::uint8_t> file = readFile(name);
    const auto frames = framesOf(file);
    std::vector<std::pair<std::size_t, std::size_t>> bits; // file bit, frame
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].shape.layer != 2 || !frames[i].shape.crc)
            continue;
        const std::size_t first = (frames[i].offset + mpeg::HeaderSize + 2) * 8;
        for (int bit = 0; bit < allocationBits(frames[i]); ++bit)
            bits.emplace_back(first + static_cast<std::size_t>(bit), i);
    }
    if (bits.empty() || !crcFailures(file).empty()) {
        std::fprintf(stderr, "%s: no protected Layer II frames, or a CRC failure before any flip\n",
                     name.c_str());
        return std::nullopt;
    }
    const ToolComplaints before = askTools(name, true);
    const std::string scratch = scratchName(name);
    std::uniform_int_distribution<std::size_t> pick(0, bits.size() - 1);
    Tally tally;
    for (int flip = 0; flip < flips; ++flip) {
        const auto [bit, frame] = bits[pick(random)];
        std::vector<std::uint8_t> changed = file;
        changed[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> bit % 8);
        writeFile(scratch, changed);
        tally.add(crcFailures(changed), frame, ToolVerdicts(askTools(scratch, true), before));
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
    std::printf("ratio check / mpg123: %.2f\n", bench::median(ours) / bench::median(theirs));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--time")
        return timeFile(args[1], args.size() >= 3 ? std::atoi(args[2].c_str()) : 5);
    int flips = 100;
    unsigned seed = 1;
    bool layer2 = false, header = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--flips" && i + 1 < args.size())
            flips = std::atoi(args[++i].c_str());
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = static_cast<unsigned>(std::atoi(args[++i].c_str()));
        else if (args[i] == "--layer2")
            layer2 = true;
        else if (args[i] == "--header")
            header = true;
        else
            files.push_back(args[i]);
    }
    if (files.empty() && !header) {
        std::fprintf(stderr, "usage: main_data_flips [--layer2] [--flips N] [--seed S] [--header] FILE... | "
                             "--time FILE [runs]\n");
        return 2;
    }
    if (header && layer2) {
        std::printf(
            "| file | flips | crc-mismatch here | at the flipped frame | another frame | ffmpeg -v error | "
            "ffmpeg -err_detect crccheck | mpg123 -t | a tool, not here | here, no tool |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    } else if (header) {
        std::printf(
            "| file | flips | damaged-frame here | at the flipped frame | another frame | ffmpeg -v error | "
            "ffmpeg overread | mpg123 -t | a tool, not here | here, no tool |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    }
    std::mt19937 random(seed);
    for (const std::string& file : files) {
        const std::optional<Tally> t =
            layer2 ? layer2Flips(file, flips, random) : layer3Flips(file, flips, random);
        if (!t)
            continue;
        std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d | %d |\n", baseName(file).c_str(), t->flips,
                    t->found, t->atFrame, t->elsewhere, t->ffmpegError,
                    layer2 ? t->ffmpegCrc : t->ffmpegOverread, t->mpg123, t->toolsOnly, t->checkOnly);
        std::fflush(stdout);
    }
    return 0;
}
