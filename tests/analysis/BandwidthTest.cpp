// The requantised spectrum of Layer III frames, the audio's measured bandwidth and
// band-limited-source, on files that lame and ffmpeg wrote from sources made here
// (tests/data/bandwidth/README.md says how each was made and how its expected values were
// measured).

#include "analysis/check/EncoderLowpass.h"
#include "analysis/check/FileAnalysis.h"
#include "analysis/io/InputFile.h"
#include "analysis/layer3/Layer3Granules.h"
#include "analysis/layer3/Layer3MainData.h"
#include "analysis/layer3/Layer3Spectrum.h"
#include "tests/analysis/CaseName.h"
#include "tests/analysis/FileFrames.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string Folder = std::string(MPEGHEADER_TEST_DATA) + "/bandwidth/";

struct Tones {
    const char* name;
    const char* file;
    int samplingRate;
    int low;  // Hz: the louder tone
    int high; // Hz: the tone 20 dB under it
    bool shortBlocks;
};

const Tones ToneFiles[] = {
    {"Stereo", "tones_44100_stereo.mp3", 44100, 1000, 8000, false},
    {"JointStereo", "tones_44100_joint.mp3", 44100, 1000, 8000, false},
    {"ShortBlocks", "bursts_44100_joint.mp3", 44100, 1000, 8000, true},
    {"Mpeg2Mono", "tones_22050_mono.mp3", 22050, 1000, 6000, false},
};

// The power of the lines within 150 Hz of `hz`, in dB.
double tonePower(const GranulePower& granule, int samplingRate, int hz) {
    double sum = 0;
    for (int line = 0; line < layer3::GranuleLines; ++line) {
        const double centre = (line + 0.5) * samplingRate / 1152.0;
        if (std::abs(centre - hz) <= 150)
            sum += granule.line[static_cast<std::size_t>(line)];
    }
    return 10 * std::log10(sum);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct GranuleFigures {
    std::vector<double> ratios;  // dB, the louder tone over the other, per granule
    std::vector<double> offsets; // Hz, the loudest line from the louder tone
    std::vector<double> totals;  // dB, the granule's power
};

GranuleFigures figuresOf(const Tones& tones, bool shortOnly) {
    const std::vector<std::uint8_t> file = readAll(Folder + tones.file);
    MainDataCheck check;
    FrameSpectrum spectrum;
    GranuleFigures figures;
    for (const FileFrame& frame : framesOf(file)) {
        const MainDataCheck::Verdict verdict = check.frame(frame.bytes, frame.shape, &spectrum);
        if (verdict.outcome != MainDataCheck::Outcome::Ok)
            continue;
        EXPECT_EQ(spectrum.samplingRate, tones.samplingRate);
        for (int g = 0; g < spectrum.granules; ++g) {
            const GranulePower& granule = spectrum.granule[static_cast<std::size_t>(g)];
            if (granule.codedLines == 0 || granule.shortBlock != shortOnly)
                continue;
            const auto loudest = std::max_element(granule.line.begin(), granule.line.begin() + 200);
            const double hz =
                (static_cast<double>(loudest - granule.line.begin()) + 0.5) * tones.samplingRate / 1152;
            figures.offsets.push_back(std::abs(hz - tones.low));
            figures.ratios.push_back(tonePower(granule, tones.samplingRate, tones.low) -
                                     tonePower(granule, tones.samplingRate, tones.high));
            double total = 0;
            for (const float power : granule.line)
                total += power;
            figures.totals.push_back(10 * std::log10(total));
        }
    }
    return figures;
}

class ToneSpectrumTest : public ::testing::TestWithParam<Tones> {};

// Two tones 20 dB apart (sox's amplitudes, the decoded file's FFT: README.md): the requantised
// lines put the loudest one at the louder tone and keep the 20 dB between them, whatever scale
// factors, pre-emphasis and block type the encoder chose for their bands: over the long blocks,
// and over the short blocks of the bursts (at least 8 granules of each), whose window lines stand
// on a grid three times as coarse.
TEST_P(ToneSpectrumTest, LinesStandAtTheTonesAndKeepTheirLevels) {
    const Tones& tones = GetParam();
    const GranuleFigures figures = figuresOf(tones, tones.shortBlocks);
    ASSERT_GE(figures.ratios.size(), 8u);
    const double lineHz = tones.samplingRate / 1152.0 * (tones.shortBlocks ? 3 : 1);
    EXPECT_LE(median(figures.offsets), 1.5 * lineHz);
    EXPECT_NEAR(median(figures.ratios), 20.0, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Files, ToneSpectrumTest, ::testing::ValuesIn(ToneFiles), caseName<Tones>);

struct Noise {
    const char* name;
    const char* file;
    int samplingRate;
    std::vector<double> expected; // dB per kHz from 0, against 1 to 2 kHz (bands.py)
    int paths;                    // of the requantisation that LAME takes in some granules, not all
};

const Noise NoiseFiles[] = {
    {"Vbr5",
     "noise_44100_v5.mp3",
     44100,
     {10.6, 0.0, -2.3, -3.7, -4.5, -5.2, -5.7, -6.1, -6.7, -7.1, -7.7, -8.1, -8.7, -9.4, -10.1, -10.2},
     3},
    // MPEG 2 has no scfsi, and LAME gives its granules no pre-emphasis here.
    {"Vbr5Mpeg2",
     "noise_22050_v5.mp3",
     22050,
     {10.2, 0.0, -2.1, -3.4, -4.4, -5.0, -5.4, -6.1, -7.3, -8.6},
     1},
};

class NoiseSpectrumTest : public ::testing::TestWithParam<Noise> {};

// Pink noise switched on and off, in VBR (LAME codes it with pre-emphasis, scfsi, short blocks
// and subblock_gain): the long-term power of the requantised lines in each kHz, against that of
// the 1 to 2 kHz band, is what an FFT of the decoded file measures from 2 kHz up (ffmpeg, sine-windowed
// frames of 1152 samples every 576, both channels' power: bands.py, README.md), within 1 dB. A scale factor,
// its pre-emphasis, a window's subblock_gain or a band's scale factors taken from the wrong granule move the
// lines they code by 3 dB a step.
TEST_P(NoiseSpectrumTest, BandsFollowTheDecodedSpectrum) {
    const Noise& noise = GetParam();
    const std::vector<std::uint8_t> file = readAll(Folder + noise.file);
    MainDataCheck check;
    FrameSpectrum spectrum;
    std::array<double, layer3::GranuleLines> power{};
    for (const FileFrame& frame : framesOf(file)) {
        if (check.frame(frame.bytes, frame.shape, &spectrum).outcome != MainDataCheck::Outcome::Ok)
            continue;
        for (int g = 0; g < spectrum.granules; ++g)
            for (std::size_t line = 0; line < power.size(); ++line)
                power[line] += spectrum.granule[static_cast<std::size_t>(g)].line[line];
    }
    std::vector<double> levels(noise.expected.size());
    for (std::size_t band = 0; band < levels.size(); ++band) {
        double sum = 0;
        int lines = 0;
        for (std::size_t line = 0; line < power.size(); ++line) {
            const double hz = (static_cast<double>(line) + 0.5) * noise.samplingRate / 1152;
            if (hz >= 1000.0 * static_cast<double>(band) && hz < 1000.0 * static_cast<double>(band + 1)) {
                sum += power[line];
                ++lines;
            }
        }
        levels[band] = 10 * std::log10(sum / lines);
    }
    // The lowest kHz is left out: there the steep low end of pink noise leaks into the next lines
    // in one transform and not the other.
    for (std::size_t band = 2; band < levels.size(); ++band)
        EXPECT_NEAR(levels[band] - levels[1], noise.expected[band], 1.0) << "band " << band << " kHz";
}

INSTANTIATE_TEST_SUITE_P(Files, NoiseSpectrumTest, ::testing::ValuesIn(NoiseFiles), caseName<Noise>);

// The spectral shape of a granule: its power in each kHz from 2 kHz up to `bands`, against its
// own 1 to 2 kHz (a band the encoder left empty is 0).
std::vector<double> shapeOf(const GranulePower& granule, int samplingRate, std::size_t bands) {
    std::vector<double> sums(bands, 0.0);
    for (std::size_t line = 0; line < granule.line.size(); ++line) {
        const auto band =
            static_cast<std::size_t>((static_cast<double>(line) + 0.5) * samplingRate / 1152 / 1000);
        if (band < bands)
            sums[band] += granule.line[line];
    }
    std::vector<double> shape;
    for (std::size_t band = 2; band < bands; ++band)
        shape.push_back(sums[band] / sums[1]);
    return shape;
}

// The same pink noise coded two ways has the same spectrum: the mean shape (power against the
// granule's own 1 to 2 kHz, averaged, in dB) of the granules whose
// side information takes a path of the requantisation (pre-emphasis, scale factors shared with the
// first granule by scfsi, a short window's subblock_gain) is that of the granules that do not, kHz
// by kHz within 2 dB. Each path left out or taken wrongly moves its bands by 3 dB a step.
TEST_P(NoiseSpectrumTest, EveryPathOfTheRequantisationGivesTheSameShape) {
    const Noise& noise = GetParam();
    const std::vector<std::uint8_t> file = readAll(Folder + noise.file);
    const std::size_t bands = noise.expected.size();
    enum Path { Preflag, Scfsi, SubblockGain, Paths };
    // [path][taken or not]: summed shapes and granules.
    std::array<std::array<std::vector<double>, 2>, Paths> sums{};
    std::array<std::array<int, 2>, Paths> counts{};
    MainDataCheck check;
    FrameSpectrum spectrum;
    for (const FileFrame& frame : framesOf(file)) {
        if (check.frame(frame.bytes, frame.shape, &spectrum).outcome != MainDataCheck::Outcome::Ok)
            continue;
        const Layer3Granules info = parseLayer3Granules(frame.bytes, frame.shape).value();
        for (int g = 0; g < spectrum.granules; ++g) {
            const GranulePower& granule = spectrum.granule[static_cast<std::size_t>(g)];
            if (granule.codedLines < 300)
                continue; // the silence between the bursts
            std::array<bool, Paths> taken{};
            std::array<bool, Paths> applies{true, g == 1, granule.shortBlock};
            for (int c = 0; c < info.channels; ++c) {
                const GranuleChannel& part = info.part(g, c);
                taken[Preflag] = taken[Preflag] || part.preflag || part.scalefacCompress >= 500;
                for (const bool shared : info.scfsi[static_cast<std::size_t>(c)])
                    taken[Scfsi] = taken[Scfsi] || (g == 1 && shared);
                taken[SubblockGain] = taken[SubblockGain] ||
                                      part.subblockGain[0] + part.subblockGain[1] + part.subblockGain[2] > 0;
            }
            const std::vector<double> shape = shapeOf(granule, noise.samplingRate, bands);
            for (std::size_t path = 0; path < Paths; ++path) {
                if (!applies[path])
                    continue;
                std::vector<double>& sum = sums[path][taken[path] ? 1 : 0];
                sum.resize(shape.size(), 0.0);
                for (std::size_t i = 0; i < shape.size(); ++i)
                    sum[i] += shape[i];
                ++counts[path][taken[path] ? 1 : 0];
            }
        }
    }
    const std::array<const char*, Paths> names{"pre-emphasis", "scfsi", "subblock_gain"};
    int compared = 0;
    for (std::size_t path = 0; path < Paths; ++path) {
        if (counts[path][0] < 5 || counts[path][1] < 5)
            continue;
        ++compared;
        for (std::size_t i = 0; i < sums[path][0].size(); ++i)
            EXPECT_NEAR(10 * std::log10(sums[path][1][i] / counts[path][1]),
                        10 * std::log10(sums[path][0][i] / counts[path][0]), 2.0)
                << names[path] << ", " << i + 2 << " kHz";
    }
    EXPECT_EQ(compared, noise.paths);
}

// Left/right and mid/side coding of the same tones give the same power: mid² + side² is
// left² + right² as the standard scales them.
TEST(ToneSpectrum, MidSideCodesThePowerOfLeftAndRight) {
    const GranuleFigures stereo = figuresOf(ToneFiles[0], false);
    const GranuleFigures joint = figuresOf(ToneFiles[1], false);
    ASSERT_FALSE(stereo.totals.empty());
    ASSERT_FALSE(joint.totals.empty());
    EXPECT_NEAR(median(joint.totals), median(stereo.totals), 0.5);
}

// Reading the codes for their values changes nothing of the check: every frame of every fixture
// gets the same verdict and coded lines, and those are the values' to the pair (the last pair of
// big_values may end in a 0 where no quadruple follows; a short block's pair spans two windows'
// lines).
TEST(ToneSpectrum, ValuesChangeNoVerdict) {
    for (const char* name : {"tones_44100_joint.mp3", "bursts_44100_joint.mp3", "tones_22050_mono.mp3",
                             "transcode_128_256.mp3", "genuine_22050_64.mp3", "speech_128.mp3"}) {
        const std::vector<std::uint8_t> file = readAll(Folder + name);
        MainDataCheck plain;
        MainDataCheck withValues;
        FrameSpectrum spectrum;
        int frames = 0;
        for (const FileFrame& frame : framesOf(file)) {
            const MainDataCheck::Verdict skipped = plain.frame(frame.bytes, frame.shape);
            const MainDataCheck::Verdict read = withValues.frame(frame.bytes, frame.shape, &spectrum);
            ASSERT_EQ(read.outcome, skipped.outcome) << name << ", frame " << frames;
            EXPECT_EQ(read.codedLines, skipped.codedLines) << name << ", frame " << frames;
            if (read.outcome == MainDataCheck::Outcome::Ok) {
                int lines = 0;
                for (int g = 0; g < spectrum.granules; ++g)
                    lines = std::max(lines, spectrum.granule[static_cast<std::size_t>(g)].codedLines);
                EXPECT_GE(read.codedLines, lines) << name << ", frame " << frames;
                EXPECT_LE(read.codedLines, lines + 6) << name << ", frame " << frames;
            }
            ++frames;
        }
        EXPECT_GT(frames, 30) << name;
    }
}

struct Fixture {
    const char* name;
    const char* file;
    int fftCutoffHz; // of what the file was made from (README.md)
    bool sharpEdge;
    const char* encoderSource; // "lame-tag", "bitrate"
    bool flagged;
};

const Fixture Fixtures[] = {
    // Band-limited before the encoding: a first encoding at 128 kbit/s, a sinc low-pass at 14 kHz.
    {"TranscodeLame", "transcode_128_256.mp3", 16750, true, "lame-tag", true},
    {"TranscodeFfmpeg", "transcode_128_ffmpeg256.mp3", 16750, true, "bitrate", true},
    {"Filtered", "filtered_14000_v0.mp3", 14500, true, "lame-tag", true},
    // The same edge with too little evidence, or without a tag that names the encoder.
    {"TranscodeTwoSeconds", "transcode_128_256_2s.mp3", 16750, true, "lame-tag", false},
    {"TranscodeUntagged", "transcode_128_v0_untagged.mp3", 16750, true, "bitrate", false},
    // Genuine: the encoder's own lowpass, the top scale factor band that LAME leaves out at
    // 22.05 kHz (9.99 kHz, under its 11 kHz lowpass).
    {"Genuine320", "genuine_320.mp3", 20250, true, "lame-tag", false},
    {"Genuine22050", "genuine_22050_64.mp3", 10250, true, "lame-tag", false},
    // Naturally dull: no edge, or one that rolls off into it.
    {"DullStrings", "dull_strings_320.mp3", 0, false, "lame-tag", false},
    {"Speech", "speech_128.mp3", 0, false, "lame-tag", false},
    // A chirp from 300 Hz to 2.7 kHz under a tone (the repair's fixture): all it holds stops at a
    // sharp edge, at a frequency where narrowband material stops by its nature.
    {"NarrowbandSweep", "../repair/lame_44100_cbr64_mono_6s.mp3", 0, false, "lame-tag", false},
};

class BandwidthFileTest : public ::testing::TestWithParam<Fixture> {};

// The measured bandwidth lies within the larger of 500 Hz and 4 % of the FFT cutoff, the edge is
// found where there is one, and band-limited-source is given where the source was band-limited and
// the evidence holds, and nowhere else.
TEST_P(BandwidthFileTest, MeasuresTheBandwidthAndJudgesTheEdge) {
    const Fixture& fixture = GetParam();
    InputFile file(Folder + fixture.file);
    const FileWalk walk = walkFile(file, {.check = true, .deep = true});
    ASSERT_TRUE(walk.stream.bandwidth.has_value());
    const AudioBandwidth& bandwidth = *walk.stream.bandwidth;
    if (fixture.fftCutoffHz > 0) {
        EXPECT_NEAR(bandwidth.audioHz, fixture.fftCutoffHz, std::max(500.0, 0.04 * fixture.fftCutoffHz));
    }
    EXPECT_EQ(bandwidth.sharpEdge, fixture.sharpEdge);
    EXPECT_GT(bandwidth.loudGranules, 0);
    EXPECT_LE(bandwidth.loudGranules, bandwidth.granules);
    const std::optional<EncoderLowpass> lowpass = encoderLowpass(walk.stream);
    ASSERT_TRUE(lowpass.has_value());
    EXPECT_EQ(lowpassSourceText(lowpass->source), fixture.encoderSource);
    const Finding* finding = walk.check->find("band-limited-source");
    EXPECT_EQ(finding != nullptr, fixture.flagged);
    if (finding != nullptr) {
        EXPECT_EQ(finding->severity, Severity::Warning);
        EXPECT_NE(finding->message().find(std::to_string(bandwidth.audioHz) + " Hz"), std::string::npos);
        EXPECT_NE(finding->message().find(std::to_string(lowpass->hz) + " Hz lowpass"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BandwidthFileTest, ::testing::ValuesIn(Fixtures), caseName<Fixture>);

// Without the look inside there is no bandwidth, and so no finding.
TEST(Bandwidth, OnlyTheLookInsideMeasures) {
    InputFile file(Folder + "transcode_128_256.mp3");
    const FileWalk walk = walkFile(file, {.check = true});
    EXPECT_FALSE(walk.stream.bandwidth.has_value());
    EXPECT_EQ(walk.check->find("band-limited-source"), nullptr);
}

} // namespace
