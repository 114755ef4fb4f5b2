#pragma once

#include "analysis/walk/WalkListener.h"

#include <cstdint>
#include <vector>

namespace mpeg {

// The spectrogram of a Layer III stream from its requantised lines (Layer3Spectrum.h), which the
// deep look puts into every frame when the walk is asked for them (WalkOptions::spectra): no
// audio is decoded. Layers I and II are not drawn: their 32 subbands would give a picture 18 times
// coarser in frequency than Layer III's lines, and a picture that looks alike but is not is worse
// than none.
//
// Time runs in granules (576 samples each) from the stream's first audio frame; frames whose main
// data was not read whole (damaged, reaching back before the file, the info frame) or not read for
// their values (a long stream's frames are read for them in a sample: WalkOptions::spectra) count
// for their time and add no power: each cell is the mean of the granules measured in it. The granules are
// kept in at most twice `columns` groups of 2^k granules each: when they run out, neighbours merge pairwise,
// as the frame graphs' groups do, so that the memory is the same for a minute and for ten hours (columns ×
// rows floats, twice). Frequency is cut into `rows` rows from 0 Hz to half the sampling rate.
class Spectrogram : public WalkListener {
public:
    Spectrogram(int columns, int rows);

    void frame(const WalkedFrame& frame) override;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int samplingRate() const { return samplingRate_; }
    // Granules of the stream so far, and their playing time.
    std::int64_t granules() const { return granules_; }
    double seconds() const;

    // The picture, `columns` wide and `rows` high, row 0 the lowest frequencies: each cell the
    // mean power per line of its granules in dB (0 dB is the power a full-scale sine puts into
    // its lines), or NoLevel where none of its granules was measured. Each column stands for an
    // equal share of the stream's time, to a group of granules: where a change falls inside a
    // group, the column of the group shows both sides of it.
    static constexpr float NoLevel = -1000.0f;
    std::vector<float> levels() const;

    // The granules column `column` of levels() stands for: [first, end).
    std::int64_t firstGranule(int column) const;

    // The levels of the granules [from, to) row by row into `rows` (rows() of them), as levels()
    // has them: the groups whose middle granule lies there, or the group that holds the middle of
    // the range where none does. False where none of them was measured (all NoLevel then).
    bool levelsOf(std::int64_t from, std::int64_t to, std::vector<float>& rows) const;

    // The colour of a level, 0x00RRGGBB: black at Floor dB and under, through blue, red and
    // orange to white at Top dB; the legend of every picture of it.
    static constexpr double TopDb = 0, FloorDb = -120;
    static std::uint32_t colourOf(float level);

private:
    struct Group {
        std::int64_t granules = 0; // time
        std::int64_t measured = 0; // of them with power
    };
    void addGranule(const float* lines);
    void addTime(std::int64_t granules);
    Group& current();
    void mergePairs();

    int columns_;
    int rows_;
    int samplingRate_ = 0;
    std::int64_t granules_ = 0;
    std::int64_t perGroup_ = 1;        // granules a group holds when full
    std::vector<Group> groups_;        // at most 2 * columns_
    std::vector<float> power_;         // rows_ per group, summed power per line
    std::vector<std::uint16_t> rowOf_; // the row of each of the 576 lines
    std::vector<float> linesInRow_;
};

} // namespace mpeg
