// The spectrogram's picture from the frames' spectra: each column an equal share of the stream's
// time however many frames there are, each row its share of the frequencies, frames without a
// spectrum counted for their time only, and its palette.

#include "analysis/view/Spectrogram.h"

#include "analysis/layer3/Layer3Spectrum.h"

#include <gtest/gtest.h>

using namespace mpeg;

namespace {

// An MPEG 1 Layer III frame at 44.1 kHz whose two granules put a power of 1 into each line of
// [first, end), or one without a spectrum.
WalkedFrame frameOf(FrameSpectrum& spectrum, int first, int end, bool measured = true) {
    spectrum.granules = 2;
    spectrum.samplingRate = 44100;
    for (GranulePower& granule : spectrum.granule) {
        granule.clear();
        for (int line = first; line < end; ++line)
            granule.line[static_cast<std::size_t>(line)] = 1.0f;
        granule.codedLines = end;
    }
    WalkedFrame frame;
    frame.shape.version = MpegVersion::Mpeg1;
    frame.shape.layer = 3;
    frame.shape.samplingRate = 44100;
    frame.spectrum = measured ? &spectrum : nullptr;
    return frame;
}

float at(const Spectrogram& picture, const std::vector<float>& levels, int column, int row) {
    return levels[static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.columns()) +
                  static_cast<std::size_t>(column)];
}

struct Length {
    const char* name;
    int frames; // per half of the stream
};

class SpectrogramTime : public ::testing::TestWithParam<Length> {};

// The low quarter of the band sounds in the first half of the stream, the top quarter in the
// second, and a tenth of the frames in the middle of each half carry no spectrum: the left four of
// eight columns show the low row at 0 dB (a power of 1 per line) and nothing in the top one, the
// right four the other way round, for a few frames (fewer than columns) and for hundreds of
// thousands of granules alike, where the two columns at the change may show both sides of the
// group of granules it falls into, the side they stand on louder.
TEST_P(SpectrogramTime, ColumnsAreEqualSharesOfTheTime) {
    const int half = GetParam().frames;
    Spectrogram picture(8, 4);
    FrameSpectrum spectrum;
    for (int part = 0; part < 2; ++part)
        for (int i = 0; i < half; ++i) {
            const bool measured = i < half * 4 / 10 || i >= half / 2;
            picture.frame(part == 0 ? frameOf(spectrum, 0, 144, measured)
                                    : frameOf(spectrum, 432, 576, measured));
        }
    EXPECT_EQ(picture.granules(), 4 * static_cast<std::int64_t>(half));
    EXPECT_NEAR(picture.seconds(), 4.0 * half * 576 / 44100, 1e-9);
    const std::vector<float> levels = picture.levels();
    ASSERT_EQ(levels.size(), 32u);
    for (int column = 0; column < 8; ++column) {
        const int loud = column < 4 ? 0 : 3;
        const int quiet = column < 4 ? 3 : 0;
        if (half > 8 && (column == 3 || column == 4)) {
            EXPECT_GT(at(picture, levels, column, loud), at(picture, levels, column, quiet))
                << "column " << column;
            continue;
        }
        EXPECT_NEAR(at(picture, levels, column, loud), 0.0, 1e-3) << "column " << column;
        EXPECT_LT(at(picture, levels, column, quiet), Spectrogram::FloorDb) << "column " << column;
        EXPECT_EQ(picture.firstGranule(column), 4 * static_cast<std::int64_t>(half) * column / 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SpectrogramTime,
                         ::testing::Values(Length{"FewerFramesThanColumns", 3}, Length{"ManyFrames", 100000}),
                         [](const auto& row) { return std::string(row.param.name); });

// Layer I and II frames and the info frame take no time; a stream without Layer III has no level.
TEST(Spectrogram, OnlyLayerIIIAudioFramesCount) {
    Spectrogram picture(4, 2);
    FrameSpectrum spectrum;
    WalkedFrame layer2 = frameOf(spectrum, 0, 10);
    layer2.shape.layer = 2;
    WalkedFrame info = frameOf(spectrum, 0, 10);
    info.info = true;
    picture.frame(layer2);
    picture.frame(info);
    EXPECT_EQ(picture.granules(), 0);
    for (const float level : picture.levels())
        EXPECT_EQ(level, Spectrogram::NoLevel);
}

// The palette runs from black at the floor through to white at the top, brighter with every step.
TEST(Spectrogram, PaletteRisesFromBlackToWhite) {
    EXPECT_EQ(Spectrogram::colourOf(static_cast<float>(Spectrogram::FloorDb) - 10), 0x000000u);
    EXPECT_EQ(Spectrogram::colourOf(static_cast<float>(Spectrogram::TopDb) + 10), 0xFFFFFFu);
    int last = -1;
    for (double level = Spectrogram::FloorDb; level <= Spectrogram::TopDb; level += 5) {
        const std::uint32_t colour = Spectrogram::colourOf(static_cast<float>(level));
        const int sum = static_cast<int>((colour >> 16 & 255) + (colour >> 8 & 255) + (colour & 255));
        EXPECT_GT(sum, last) << level << " dB";
        last = sum;
    }
}

} // namespace
