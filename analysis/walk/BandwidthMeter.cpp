#include "analysis/walk/BandwidthMeter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mpeg {

namespace {

// Granule power in 2 dB steps, from -240 dB to 60 dB (a full-scale granule is near 50 dB); quieter
// granules are silence for this purpose, louder ones are counted in the top step.
constexpr double StepDb = 2.0;
constexpr double LowestDb = -240.0;
constexpr int Steps = 150;

// The loud granules: within this of the 90th percentile of the granules' power.
constexpr double LoudPercentile = 0.9;
constexpr double LoudRangeDb = 15.0;

// The edge test, in Hz and dB (see the header).
constexpr double PlateauHz = 1500;  // the content right below the edge
constexpr double FlatSpanHz = 1000; // the plateau's last kHz ...
constexpr double FlatRefHz = 3000;  // ... against the two kHz before it
// An edge below this is the nature of narrowband material (a bass line, a few tones, a sweep), not
// the trace of a lossy encoder or a filter, which leave 5 kHz and more even at 8 kHz sampling.
constexpr double LowestEdgeHz = 5000;
constexpr double MedianFromHz = 2000;
constexpr double TransitionHz = 1000; // a lowpass's transition band
constexpr double RefineHz = 500;
constexpr double ContentDb = 50; // the plateau within this of the loudest kHz
constexpr double MedianDb = 20;  // and of the median level from 2 kHz to the edge
constexpr double FloorDb = 90;   // under the loudest kHz: nothing
constexpr double TopDb = 60;     // without an edge: where the content ends
constexpr double DropDb = 30;
constexpr double FlatDb = -4;
constexpr double CodedShare = 0.05;   // lines coded at all, where the content ends without an edge
constexpr double PlateauShare = 0.05; // lines coded on the plateau before an edge
constexpr double RefineDb = 20;       // the edge is the last group within this of the plateau

double decibels(double power) {
    return power > 0 ? 10.0 * std::log10(power) : -1000.0;
}

// The loud granules' long-term spectrum: mean power per line and the share of coded lines, per
// group of 8 lines.
struct Spectrum {
    std::array<double, BandwidthMeter::Groups> power{};
    std::array<double, BandwidthMeter::Groups> coded{};
    std::int64_t granules = 0;
};

// The edge test over the long-term spectrum, in groups of lines.
class EdgeFinder {
public:
    EdgeFinder(const Spectrum& spectrum, int samplingRate)
        : spectrum_(spectrum)
        , groupHz_(static_cast<double>(samplingRate) * BandwidthMeter::LinesPerGroup / 1152.0) {
        const int kHz = groups(1000);
        for (int first = 0; first + kHz <= Groups; ++first)
            loudest_ = std::max(loudest_, meanDb(first, first + kHz));
        floor_ = loudest_ - FloorDb;
        for (int group = 0; group < Groups; ++group)
            level_[static_cast<std::size_t>(group)] = std::max(floor_, decibels(power(group)));
        for (int group = 0; group < Groups; ++group)
            pair_[static_cast<std::size_t>(group)] =
                std::max(floor_, meanDb(group, std::min(Groups, group + 2)));
    }

    struct Edge {
        bool sharp = false;
        double drop = 0;
        int group = 0;      // the first group after the plateau
        double plateau = 0; // dB
    };

    // The candidate with the largest drop, a sharp one before any other.
    Edge find() const {
        Edge best;
        bool found = false;
        for (int edge = std::max(groups(FlatRefHz), groups(LowestEdgeHz)); edge <= Groups; ++edge) {
            const double plateau = meanDb(edge - groups(PlateauHz), edge);
            if (plateau < loudest_ - ContentDb ||
                plateau < medianLevel(groups(MedianFromHz), edge) - MedianDb)
                continue;
            double above = floor_;
            for (int group = edge + groups(TransitionHz); group < Groups; ++group)
                above = std::max(above, pair_[static_cast<std::size_t>(group)]);
            const double drop = plateau - above;
            const double flat = meanDb(edge - groups(FlatSpanHz), edge) -
                                meanDb(edge - groups(FlatRefHz), edge - groups(FlatSpanHz));
            const bool sharp = drop >= DropDb && flat >= FlatDb &&
                               codedShare(edge - groups(PlateauHz), edge) >= PlateauShare;
            if (!found || (sharp && !best.sharp) || (sharp == best.sharp && drop > best.drop)) {
                best = {sharp, drop, edge, plateau};
                found = true;
            }
        }
        return best;
    }

    // The bandwidth in groups: at a sharp edge the last group within RefineDb of the plateau
    // around it, else the last group within TopDb of the loudest kHz that codes a line in 20.
    int bandwidth(const Edge& edge) const {
        if (edge.sharp) {
            int last = edge.group;
            const int from = std::max(0, edge.group - groups(RefineHz));
            const int to = std::min(Groups, edge.group + groups(TransitionHz));
            for (int group = from; group < to; ++group)
                if (level_[static_cast<std::size_t>(group)] >= edge.plateau - RefineDb)
                    last = group + 1;
            return last;
        }
        for (int group = Groups; group-- > 0;)
            if (level_[static_cast<std::size_t>(group)] >= loudest_ - TopDb &&
                spectrum_.coded[static_cast<std::size_t>(group)] >= CodedShare)
                return group + 1;
        return 0;
    }

private:
    int groups(double hz) const { return std::max(1, static_cast<int>(std::lround(hz / groupHz_))); }
    double power(int group) const { return spectrum_.power[static_cast<std::size_t>(group)]; }
    // The level of the mean power of groups [from, to).
    double meanDb(int from, int to) const {
        from = std::max(0, from);
        if (to <= from)
            return -1000.0;
        double sum = 0;
        for (int group = from; group < to; ++group)
            sum += power(group);
        return decibels(sum / (to - from));
    }
    double medianLevel(int from, int to) const {
        from = std::max(0, from);
        if (to <= from)
            return floor_;
        std::array<double, Groups> sorted{};
        std::copy(level_.begin() + from, level_.begin() + to, sorted.begin());
        const auto count = static_cast<std::size_t>(to - from);
        std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(count));
        return count % 2 == 1 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
    }
    double codedShare(int from, int to) const {
        from = std::max(0, from);
        if (to <= from)
            return 0;
        return std::accumulate(spectrum_.coded.begin() + from, spectrum_.coded.begin() + to, 0.0) /
               (to - from);
    }

    static constexpr int Groups = BandwidthMeter::Groups;
    const Spectrum& spectrum_;
    double groupHz_;
    double loudest_ = -1000.0;
    double floor_ = -1000.0;
    std::array<double, Groups> level_{};
    std::array<double, Groups> pair_{};
};

} // namespace

BandwidthMeter::BandwidthMeter(StreamInfo& info)
    : info_(info)
    , levels_(Steps) {}

void BandwidthMeter::frame(const WalkedFrame& frame) {
    if (frame.info || frame.shape.layer != 3)
        return;
    streamGranules_ += frame.shape.version == MpegVersion::Mpeg1 ? 2 : 1;
    if (frame.spectrum == nullptr)
        return;
    const FrameSpectrum& spectrum = *frame.spectrum;
    samplingRate_ = spectrum.samplingRate;
    const int weight = std::max(1, spectrum.weight);
    sampled_ += std::int64_t{spectrum.granules} * weight;
    for (int granule = 0; granule < spectrum.granules; ++granule)
        addGranule(spectrum.granule[static_cast<std::size_t>(granule)], weight);
}

void BandwidthMeter::addGranule(const GranulePower& granule, int weight) {
    if (granule.codedLines == 0)
        return;
    const int groups =
        (std::min(granule.codedLines, layer3::GranuleLines) + LinesPerGroup - 1) / LinesPerGroup;
    std::array<float, Groups> power{};
    std::array<std::int32_t, Groups> coded{};
    double total = 0;
    for (int group = 0; group < groups; ++group) {
        const auto g = static_cast<std::size_t>(group);
        for (std::size_t line = g * LinesPerGroup; line < (g + 1) * LinesPerGroup; ++line) {
            power[g] += granule.line[line];
            coded[g] += granule.line[line] > 0 ? 1 : 0;
        }
        total += power[g];
    }
    const double level = decibels(total);
    if (level < LowestDb)
        return;
    granules_ += weight;
    Level& step =
        levels_[static_cast<std::size_t>(std::min(Steps - 1, static_cast<int>((level - LowestDb) / StepDb)))];
    step.granules += weight;
    for (std::size_t g = 0; g < static_cast<std::size_t>(groups); ++g) {
        step.power[g] += static_cast<double>(power[g]) * weight;
        step.coded[g] += static_cast<std::int64_t>(coded[g]) * weight;
    }
}

std::optional<AudioBandwidth> BandwidthMeter::measure() const {
    if (granules_ == 0 || samplingRate_ <= 0)
        return std::nullopt;
    // The step of the 90th percentile, and the loud steps from 15 dB under it.
    std::int64_t below = 0;
    int percentile = 0;
    for (int step = 0; step < Steps; ++step) {
        below += levels_[static_cast<std::size_t>(step)].granules;
        if (static_cast<double>(below) >= LoudPercentile * static_cast<double>(granules_)) {
            percentile = step;
            break;
        }
    }
    const int firstLoud = std::max(0, percentile - static_cast<int>(LoudRangeDb / StepDb));
    Spectrum loud;
    for (int step = firstLoud; step < Steps; ++step) {
        const Level& level = levels_[static_cast<std::size_t>(step)];
        loud.granules += level.granules;
        for (std::size_t group = 0; group < Groups; ++group) {
            loud.power[group] += level.power[group];
            loud.coded[group] += static_cast<double>(level.coded[group]);
        }
    }
    const double lines = static_cast<double>(loud.granules) * LinesPerGroup;
    for (std::size_t group = 0; group < Groups; ++group) {
        loud.power[group] /= lines;
        loud.coded[group] /= lines;
    }
    const EdgeFinder finder(loud, samplingRate_);
    const EdgeFinder::Edge edge = finder.find();
    AudioBandwidth result;
    result.audioHz = linesToHz(finder.bandwidth(edge) * LinesPerGroup, samplingRate_);
    result.sharpEdge = edge.sharp;
    result.edgeDropDb = edge.sharp ? std::round(edge.drop * 10) / 10 : 0.0;
    result.granules = granules_;
    result.loudGranules = loud.granules;
    const double share =
        static_cast<double>(loud.granules) / static_cast<double>(std::max<std::int64_t>(1, sampled_));
    result.loudSeconds = share * static_cast<double>(streamGranules_) * layer3::GranuleLines / samplingRate_;
    return result;
}

void BandwidthMeter::end(std::int64_t /*audioEnd*/) {
    info_.bandwidth = measure();
}

} // namespace mpeg
