/*
 * Sums the line powers of Layer III granules into a bounded list of time groups and turns the sums
 * into dB levels and colours on request. frame() passes measured granules to addGranule and the
 * rest to addTime; both ask current() for the open group, which calls mergePairs when the list is
 * full. groups_ and power_ change size together, group g owning the rows_ floats from g * rows_.
 * levels() and levelsOf() only read these sums.
 */
#include "analysis/view/Spectrogram.h"

#include "analysis/layer3/Layer3Spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace mpeg {

namespace {

using layer3::GranuleLines;

// The palette from the floor to the top: black, dark blue, violet, red, orange, yellow, white.
struct Stop {
    double at; // 0 the floor, 1 the top
    std::array<int, 3> rgb;
};
// The positions must rise strictly from 0 to 1: colourOf divides by the distance between
// neighbours.
constexpr std::array<Stop, 7> Palette{{
    {0.00, {0, 0, 0}},
    {0.15, {20, 10, 90}},
    {0.35, {120, 20, 140}},
    {0.55, {210, 30, 70}},
    {0.72, {250, 110, 20}},
    {0.88, {255, 220, 60}},
    {1.00, {255, 255, 255}},
}};

} // namespace

Spectrogram::Spectrogram(int columns, int rows)
    : columns_(std::max(1, columns))
    , rows_(std::clamp(rows, 1, GranuleLines))
    , rowOf_(GranuleLines)
    , linesInRow_(static_cast<std::size_t>(rows_), 0.0f) {
    groups_.reserve(2 * static_cast<std::size_t>(columns_));
    power_.reserve(2 * static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    for (int line = 0; line < GranuleLines; ++line) {
        const int row = line * rows_ / GranuleLines;
        rowOf_[static_cast<std::size_t>(line)] = static_cast<std::uint16_t>(row);
        linesInRow_[static_cast<std::size_t>(row)] += 1.0f;
    }
}

void Spectrogram::frame(const WalkedFrame& frame) {
    if (frame.info || frame.shape.layer != 3)
        return;
    samplingRate_ = frame.shape.samplingRate;
    const int perFrame = frame.shape.version == MpegVersion::Mpeg1 ? 2 : 1;
    // A missing spectrum, or one with another granule count, still moves time on, so later
    // granules keep their place.
    if (frame.spectrum == nullptr || frame.spectrum->granules != perFrame) {
        addTime(perFrame);
        return;
    }
    for (int granule = 0; granule < perFrame; ++granule)
        addGranule(frame.spectrum->granule[static_cast<std::size_t>(granule)].line.data());
}

Spectrogram::Group& Spectrogram::current() {
    if (groups_.empty() || groups_.back().granules >= perGroup_) {
        if (groups_.size() == 2 * static_cast<std::size_t>(columns_))
            mergePairs();
        // A merged group holds exactly the doubled perGroup_, so the last one is full again and a
        // new one is opened. With one column, the third granule merges two groups of 1 into one of
        // 2 and starts a second.
        if (groups_.empty() || groups_.back().granules >= perGroup_) {
            groups_.push_back({});
            power_.resize(power_.size() + static_cast<std::size_t>(rows_), 0.0f);
        }
    }
    return groups_.back();
}

void Spectrogram::addGranule(const float* lines) {
    Group& group = current();
    // Computed after current(), which may have moved the place of the last group's rows.
    float* sums = power_.data() + (groups_.size() - 1) * static_cast<std::size_t>(rows_);
    for (int line = 0; line < GranuleLines; ++line)
        sums[rowOf_[static_cast<std::size_t>(line)]] += lines[line];
    ++group.granules;
    ++group.measured;
    ++granules_;
}

void Spectrogram::addTime(std::int64_t granules) {
    for (std::int64_t i = 0; i < granules; ++i) {
        ++current().granules;
        ++granules_;
    }
}

// Works in place: pair p is written from groups 2p and 2p + 1, so no write overtakes a group still
// to be read. It runs only at 2 * columns_ groups, an even number, so none is left over.
void Spectrogram::mergePairs() {
    const auto rowCount = static_cast<std::size_t>(rows_);
    const std::size_t pairs = groups_.size() / 2;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const Group& a = groups_[2 * pair];
        const Group& b = groups_[2 * pair + 1];
        groups_[pair] = {a.granules + b.granules, a.measured + b.measured};
        for (std::size_t row = 0; row < rowCount; ++row)
            power_[pair * rowCount + row] =
                power_[2 * pair * rowCount + row] + power_[(2 * pair + 1) * rowCount + row];
    }
    groups_.resize(pairs);
    power_.resize(pairs * rowCount);
    perGroup_ *= 2;
}

// The latest audio frame's rate is applied to all granules: 1000 of them at 48000 Hz give 12 s.
double Spectrogram::seconds() const {
    return samplingRate_ > 0 ? static_cast<double>(granules_) * GranuleLines / samplingRate_ : 0.0;
}

// Passing columns_ gives granules_, the end of the last column. Ten granules over four columns
// start at 0, 2, 5 and 7.
std::int64_t Spectrogram::firstGranule(int column) const {
    return granules_ * std::clamp(column, 0, columns_) / columns_;
}

std::vector<float> Spectrogram::levels() const {
    std::vector<float> levels(static_cast<std::size_t>(columns_ * rows_), NoLevel);
    if (groups_.empty())
        return levels;
    // Each group goes into the column that its middle granule falls into; a column that no
    // group's middle falls into (fewer groups than columns) shows the group its own middle lies in.
    std::vector<std::int64_t> groupStart(groups_.size() + 1, 0);
    for (std::size_t group = 0; group < groups_.size(); ++group)
        groupStart[group + 1] = groupStart[group] + groups_[group].granules;
    const auto columnOf = [this](std::int64_t granule) {
        return static_cast<int>(
            std::min<std::int64_t>(columns_ - 1, granule * columns_ / std::max<std::int64_t>(1, granules_)));
    };
    std::vector<double> sums(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), 0.0);
    std::vector<std::int64_t> measured(static_cast<std::size_t>(columns_), 0);
    const auto add = [&](int column, std::size_t group) {
        measured[static_cast<std::size_t>(column)] += groups_[group].measured;
        for (std::size_t row = 0; row < static_cast<std::size_t>(rows_); ++row)
            sums[row * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)] +=
                power_[group * static_cast<std::size_t>(rows_) + row];
    };
    // Kept apart from measured: a column that received only unmeasured groups counts as filled and
    // stays at NoLevel.
    std::vector<bool> filled(static_cast<std::size_t>(columns_), false);
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        const int column = columnOf((groupStart[group] + groupStart[group + 1]) / 2);
        add(column, group);
        filled[static_cast<std::size_t>(column)] = true;
    }
    // The middles never fall from one column to the next, so group only moves forward. Two groups
    // of 1 granule in four columns fill columns 0 and 2; columns 1 and 3 then repeat groups 0 and
    // 1.
    std::size_t group = 0;
    for (int column = 0; column < columns_; ++column) {
        if (filled[static_cast<std::size_t>(column)])
            continue;
        const std::int64_t middle = (firstGranule(column) + firstGranule(column + 1)) / 2;
        while (group + 1 < groups_.size() && groupStart[group + 1] <= middle)
            ++group;
        add(column, group);
    }
    for (int column = 0; column < columns_; ++column) {
        const auto c = static_cast<std::size_t>(column);
        if (measured[c] == 0)
            continue;
        for (std::size_t row = 0; row < static_cast<std::size_t>(rows_); ++row) {
            const double mean = sums[row * static_cast<std::size_t>(columns_) + c] /
                                (static_cast<double>(measured[c]) * linesInRow_[row]);
            // Measured silence has no finite logarithm and gets -121 dB, under the floor yet
            // distinct from NoLevel.
            levels[row * static_cast<std::size_t>(columns_) + c] =
                mean > 0 ? static_cast<float>(10.0 * std::log10(mean)) : static_cast<float>(FloorDb) - 1.0f;
        }
    }
    return levels;
}

bool Spectrogram::levelsOf(std::int64_t from, std::int64_t to, std::vector<float>& rows) const {
    rows.assign(static_cast<std::size_t>(rows_), NoLevel);
    if (groups_.empty() || to <= from)
        return false;
    std::vector<double> sums(static_cast<std::size_t>(rows_), 0.0);
    std::int64_t measured = 0;
    std::int64_t start = 0;
    std::optional<std::size_t> holder;
    const std::int64_t middle = from + (to - from) / 2;
    bool any = false;
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        const std::int64_t end = start + groups_[group].granules;
        const std::int64_t centre = start + (end - start) / 2;
        if (middle >= start && middle < end)
            holder = group;
        // The range is half-open, so adjacent ranges never both count a group.
        if (centre >= from && centre < to) {
            any = true;
            measured += groups_[group].measured;
            for (std::size_t row = 0; row < sums.size(); ++row)
                sums[row] += power_[group * static_cast<std::size_t>(rows_) + row];
        }
        start = end;
    }
    // A short range inside a large group may hold no centre and then takes that group's sums.
    // Where a centre was found but nothing measured, no substitute is used.
    if (!any && holder) {
        measured = groups_[*holder].measured;
        for (std::size_t row = 0; row < sums.size(); ++row)
            sums[row] = power_[*holder * static_cast<std::size_t>(rows_) + row];
    }
    if (measured == 0)
        return false;
    for (std::size_t row = 0; row < sums.size(); ++row) {
        const double mean = sums[row] / (static_cast<double>(measured) * linesInRow_[row]);
        rows[row] =
            mean > 0 ? static_cast<float>(10.0 * std::log10(mean)) : static_cast<float>(FloorDb) - 1.0f;
    }
    return true;
}

// Level -90 lies at 0.25, halfway between the stops at 0.15 and 0.35, which gives 70, 15, 115, or
// 0x460F73. NoLevel is clamped to black.
std::uint32_t Spectrogram::colourOf(float level) {
    const double at = std::clamp((level - FloorDb) / (TopDb - FloorDb), 0.0, 1.0);
    std::size_t stop = 1;
    while (stop + 1 < Palette.size() && Palette[stop].at < at)
        ++stop;
    const Stop& low = Palette[stop - 1];
    const Stop& high = Palette[stop];
    const double share = (at - low.at) / (high.at - low.at);
    std::uint32_t colour = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const double value = low.rgb[channel] + share * (high.rgb[channel] - low.rgb[channel]);
        colour = colour << 8 | static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    return colour;
}

} // namespace mpeg
