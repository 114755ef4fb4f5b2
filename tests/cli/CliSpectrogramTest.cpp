// --spectrogram DIR: one PNG per file, named after it, never over an existing file, the folders
// below a folder named with -r kept; read back through libpng, the tones of a file made by lame
// stand where they are and the lines where the bandwidth and the lowpass are
// (tests/data/bandwidth/README.md).

#include "cli/SpectrogramPicture.h"
#include "tests/cli/CliTest.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <png.h>

namespace {

namespace fs = std::filesystem;

const std::string Bandwidth = std::string(MPEGHEADER_TEST_DATA) + "/bandwidth/";

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The PNG read back by libpng: 8-bit RGB or nothing.
std::optional<Picture> readPng(const std::string& name) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, name.c_str()) == 0)
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
        return std::nullopt;
    Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return picture;
}

int brightness(std::uint32_t colour) {
    return static_cast<int>((colour >> 16 & 255) + (colour >> 8 & 255) + (colour & 255));
}

using Spectrograms = CliTest;

// The tones file (1 kHz and 8 kHz 20 dB under it, 44.1 kHz): in every column of the plot the row
// of 1 kHz is brighter than that of 8 kHz, and both brighter than the empty 14 kHz; the measured
// bandwidth's white line and the lowpass's cyan one stand in the rows of their frequencies.
TEST_F(Spectrograms, DrawsTheTonesAndTheLinesWhereTheyAre) {
    fs::copy_file(Bandwidth + "tones_44100_joint.mp3", folder / "tones.mp3");
    fs::create_directory(folder / "pictures");
    const ProgramResult result = run({"--spectrogram", "pictures", "--json", "--details", "tones.mp3"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::optional<Picture> picture = readPng(folder / "pictures/tones.mp3.png");
    ASSERT_TRUE(picture.has_value());
    using P = cli::SpectrogramPicture;
    constexpr int Rows = 512, Columns = 1024;
    ASSERT_EQ(picture->width, P::Left + Columns + P::Right);
    ASSERT_EQ(picture->height, P::Top + Rows + P::Bottom);
    const auto rowOf = [](double hz) {
        return P::Top + Rows - 1 - static_cast<int>(hz / 22050.0 * Rows);
    };
    int columns = 0;
    for (int x = P::Left + 100; x < P::Left + Columns - 100; x += 37) {
        ++columns;
        EXPECT_GT(brightness(picture->at(x, rowOf(1000))), brightness(picture->at(x, rowOf(8000)))) << x;
        EXPECT_GT(brightness(picture->at(x, rowOf(8000))), brightness(picture->at(x, rowOf(14000)))) << x;
    }
    EXPECT_GT(columns, 20);
    const Json json = Json::parse(result.out);
    const int audio = json[0]["stream"]["bandwidth"]["audioHz"].get<int>();
    const int lowpass = json[0]["stream"]["bandwidth"]["encoderHz"].get<int>();
    const auto lineRow = [&](int hz) {
        return P::Top + Rows - 1 - static_cast<int>(std::lround(hz / 22050.0 * (Rows - 1)));
    };
    EXPECT_EQ(picture->at(P::Left + 2, lineRow(audio)), 0xFFFFFFu);
    EXPECT_EQ(picture->at(P::Left + 2, lineRow(lowpass)), 0x00E0FFu);
    // The colour scale beside the plot runs from white at the top to black at the bottom.
    const int scale = P::Left + Columns + 12;
    EXPECT_EQ(picture->at(scale, P::Top), 0xFFFFFFu);
    EXPECT_EQ(picture->at(scale, P::Top + Rows - 1), 0x000000u);
}

// A picture whose name is taken is not written: the file there stays as it was, standard error
// says why, and the exit status is 1; the other files get theirs. A Layer II file gets none, and
// says so, without failing.
TEST_F(Spectrograms, NeverReplaceAFileAndLeaveOutLayerII) {
    fs::copy_file(Bandwidth + "tones_44100_joint.mp3", folder / "a.mp3");
    fs::copy_file(Bandwidth + "tones_22050_mono.mp3", folder / "b.mp3");
    fs::copy_file(std::string(MPEGHEADER_TEST_DATA) + "/l2_48000_128_joint.mp2", folder / "c.mp2");
    fs::create_directory(folder / "out");
    const std::vector<std::uint8_t> taken{'k', 'e', 'e', 'p'};
    folder.write("out/a.mp3.png", taken);

    const ProgramResult result = run({"--spectrogram", "out", "a.mp3", "b.mp3", "c.mp2"});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(readAll(folder / "out/a.mp3.png"), taken);
    EXPECT_NE(result.err.find("a.mp3: spectrogram not written: out/a.mp3.png: E/A-Fehler 17."),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(readPng(folder / "out/b.mp3.png").has_value());
    EXPECT_FALSE(fs::exists(folder / "out/c.mp2.png"));
    EXPECT_NE(result.err.find("c.mp2: no spectrogram: only Layer III is drawn"), std::string::npos)
        << result.err;
    // No stray file of the picture that was not written.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp3.png", "b.mp3.png"}));
}

// With -r the folders between the named folder and each file are kept below DIR, made where they
// are missing: two albums' track01.mp3 stay apart.
TEST_F(Spectrograms, KeepTheFoldersBelowTheNamedOne) {
    fs::create_directories(folder / "Music/A");
    fs::create_directories(folder / "Music/B");
    fs::copy_file(Bandwidth + "tones_44100_joint.mp3", folder / "Music/A/track01.mp3");
    fs::copy_file(Bandwidth + "tones_22050_mono.mp3", folder / "Music/B/track01.mp3");
    fs::create_directory(folder / "out");

    const ProgramResult result = run({"--spectrogram", "out", "-r", "Music"});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::optional<Picture> a = readPng(folder / "out/A/track01.mp3.png");
    const std::optional<Picture> b = readPng(folder / "out/B/track01.mp3.png");
    ASSERT_TRUE(a && b);
    // Different files, different pictures: the 22.05 kHz one's axis ends at 11 kHz.
    EXPECT_NE(a->pixels, b->pixels);
}

// The plot is as wide as asked, whatever the file's length.
TEST_F(Spectrograms, AreAsWideAsAsked) {
    fs::copy_file(Bandwidth + "genuine_320.mp3", folder / "long.mp3");
    fs::copy_file(Bandwidth + "tones_44100_joint.mp3", folder / "short.mp3");
    fs::create_directory(folder / "out");
    EXPECT_EQ(run({"--spectrogram", "out", "--spectrogram-width", "300", "long.mp3", "short.mp3"}).exitStatus,
              0);
    for (const char* name : {"out/long.mp3.png", "out/short.mp3.png"}) {
        const std::optional<Picture> picture = readPng(folder / name);
        ASSERT_TRUE(picture.has_value()) << name;
        EXPECT_EQ(picture->width, cli::SpectrogramPicture::Left + 300 + cli::SpectrogramPicture::Right)
            << name;
    }
    EXPECT_EQ(run({"--spectrogram", "out", "--spectrogram-width", "20", "long.mp3"}).exitStatus, 2);
}

} // namespace
