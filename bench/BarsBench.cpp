// What one bar costs the bar graph control: drawing a column into the off-screen picture, and
// drawing it and painting it at once as the redundancy command does for every group.

#include "bars/Bars.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// The graph's size at the window's minimum size.
constexpr int Width = 460;
constexpr int Height = 80;

// Walks the columns left to right with values of every height, including clamped ones.
struct Feed {
    int column = 0;
    int value = 0;
    void next() {
        column = column == Width - 1 ? 0 : column + 1;
        value = (value + 37) % (2 * Height);
    }
};

void BM_SetBarValue(benchmark::State& state) {
    TBars bars;
    bars.resize(Width, Height);
    bars.grab(); // the first paint gives the picture its size
    Feed feed;
    for (auto _ : state) {
        bars.setBarIndex(feed.column);
        bars.setBarValue(feed.value);
        feed.next();
    }
    benchmark::DoNotOptimize(bars.image().constBits());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("460x80, one column per call");
}
BENCHMARK(BM_SetBarValue);

void BM_SetBarValueAndPaint(benchmark::State& state) {
    TBars bars;
    bars.resize(Width, Height);
    bars.show();
    QCoreApplication::processEvents();
    Feed feed;
    for (auto _ : state) {
        bars.setBarIndex(feed.column);
        bars.setBarValue(feed.value);
        bars.Paint();
        feed.next();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("460x80, shown off screen");
}
BENCHMARK(BM_SetBarValueAndPaint);

} // namespace

int main(int argc, char** argv) {
    // No display is needed to measure drawing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
