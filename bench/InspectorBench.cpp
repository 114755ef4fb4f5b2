// How long the stream details window takes to open a 10-hour file with its graphs and table,
// against `mpegheader-cli --details` and `mpegheader-cli --check --deep --details` (the window's
// walk looks inside the frames too) on the same file, and how much memory its records take.
//
//   inspector_bench [runs, default 5] [--bound]
//
// The file repeats the 24 audio frames of tests/data/stream/lame_vbr_v2.mp3 (LAME 3.100, -V 2,
// 32 to 192 kbit/s) 58334 times: 1400016 frames of MPEG 1 Layer III at 44.1 kHz, 10.16 hours,
// 290 MB, read from the page cache. Each run of the window starts a walk in a new window (off
// screen) and ends when the window has been painted whole after the walk: summary, graphs and
// table. Both figures are medians of `runs` runs. After each run's walk it also chooses frames in
// the table one after another, as the arrow keys do, and times how long the graphs and the
// spectrogram take to show each choice: the median over the choices of every run.
//
// With --bound it also hands a FrameCollector the records of a 64 GiB file of the shortest
// frames (72 bytes: MPEG 2.5 Layer III, 8 kbit/s, 8 kHz), 954 million of them, made up rather
// than read, and prints how much memory they took.

#include "analysis/view/FrameCollector.h"
#include "bench/Timing.h"
#include "inspector/InspectorView.h"
#include "inspector/SpectrogramGraph.h"
#include "inspector/StreamGraph.h"
#include "mainwindow/StreamDetailsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;

constexpr int Repeats = 58334;

// The largest resident set so far, in MiB.
double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

QString makeTenHourFile(const QTemporaryDir& folder) {
    QFile source(QStringLiteral(MPEGHEADER_TEST_DATA "/stream/lame_vbr_v2.mp3"));
    if (!source.open(QIODevice::ReadOnly))
        qFatal("cannot read the source file");
    const QByteArray frames = source.readAll().mid(417); // the Xing frame is 417 bytes
    const QString path = folder.filePath(QStringLiteral("ten-hours.mp3"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray chunk = frames.repeated(1000);
    for (int written = 0; written < Repeats; written += 1000)
        file.write(written + 1000 <= Repeats ? chunk : frames.repeated(Repeats - written));
    file.close();
    // Into the page cache, as for the runs after the first.
    QFile warm(path);
    warm.open(QIODevice::ReadOnly);
    while (!warm.read(1 << 20).isEmpty()) {
    }
    return path;
}

double cliSeconds(QStringList arguments, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    arguments << QStringLiteral("--") << path;
    cli.start(QStringLiteral(MPEGHEADER_CLI), arguments);
    if (!cli.waitForFinished(600000) || cli.exitCode() != 0)
        qFatal("mpegheader-cli failed");
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Chooses `count` frames of the table one after another and gives how long the graphs' and the
// spectrogram's pictures took to follow each choice, in milliseconds.
std::vector<double> choiceMillis(InspectorView& view, int count) {
    std::vector<double> millis;
    for (int choice = 0; choice < count; ++choice) {
        const std::int64_t frame = 1000 + std::int64_t{choice} * 997;
        millis.push_back(1000.0 * bench::seconds([&view, frame] {
                             view.selectFrame(frame);
                             for (StreamGraph* graph : view.graphs())
                                 static_cast<void>(graph->picture());
                             static_cast<void>(view.spectrogram()->picture());
                         }));
    }
    return millis;
}

double windowSeconds(const QString& path, std::size_t& rows, std::vector<double>& choices) {
    StreamDetailsWindow window;
    window.resize(1000, 700);
    window.show();
    QEventLoop loop;
    QObject::connect(&window, &StreamDetailsWindow::walkEnded, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    window.showFile(path, QFile::encodeName(path).toStdString());
    loop.exec();
    // Everything painted: the summary, the graphs from their groups, the visible rows.
    const QPixmap shown = window.grab();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    rows = window.inspector()->store() != nullptr ? window.inspector()->store()->size() : 0;
    const std::vector<double> millis = choiceMillis(*window.inspector(), 40);
    choices.insert(choices.end(), millis.begin(), millis.end());
    return seconds + (shown.isNull() ? 1e9 : 0.0);
}

// The resident set now, in MiB.
double rssMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages.at(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20)
                            : 0;
}

// 64 GiB of 72-byte frames, handed to a collector as a walk would hand them on.
void boundFigures() {
    constexpr std::int64_t FileSize = std::int64_t{64} << 30;
    constexpr int Length = 72;
    const std::int64_t frames = FileSize / Length;
    const double before = rssMiB();
    QElapsedTimer timer;
    timer.start();
    mpeg::FrameCollector collector;
    mpeg::FrameRecord record;
    record.length = Length;
    record.bitrate = 8;
    record.mode = mpeg::ChannelMode::Mono;
    record.layer3 = true;
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        record.number = frame;
        record.offset = frame * Length;
        record.unusedBytes = static_cast<int>(frame % 5);
        collector.record(record);
    }
    collector.end(FileSize);
    std::printf("64 GiB of %d-byte frames: %lld frames handed on in %.1f s; table %zu frames (%.1f MiB), "
                "graphs %zu groups of %lld frames; resident memory grew by %.1f MiB\n",
                Length, static_cast<long long>(frames), static_cast<double>(timer.nsecsElapsed()) / 1e9,
                collector.store().size(),
                static_cast<double>(collector.store().size() * sizeof(mpeg::StoredFrame)) / (1 << 20),
                collector.groups().groups().size(),
                static_cast<long long>(collector.groups().framesPerGroup()), peakRssMiB() - before);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const int runs =
        arguments.size() > 1 && arguments.at(1) != QStringLiteral("--bound") ? arguments.at(1).toInt() : 5;

    QTemporaryDir folder;
    const QString path = makeTenHourFile(folder);
    std::printf(
        "file: %d copies of lame_vbr_v2.mp3's 24 audio frames, %lld bytes; %zu bytes per kept frame\n",
        Repeats, static_cast<long long>(QFile(path).size()), sizeof(mpeg::StoredFrame));

    std::vector<double> cli;
    std::vector<double> deep;
    std::vector<double> window;
    std::vector<double> choices;
    std::size_t rows = 0;
    for (int run = 0; run < runs; ++run) {
        cli.push_back(cliSeconds({QStringLiteral("--details")}, path));
        deep.push_back(cliSeconds(
            {QStringLiteral("--check"), QStringLiteral("--deep"), QStringLiteral("--details")}, path));
        window.push_back(windowSeconds(path, rows, choices));
    }
    const double cliMedian = median(cli);
    const double deepMedian = median(deep);
    const double windowMedian = median(window);
    std::printf("mpegheader-cli --details: median %.3f s of %d runs\n", cliMedian, runs);
    std::printf("mpegheader-cli --check --deep --details: median %.3f s of %d runs\n", deepMedian, runs);
    std::printf(
        "stream details window (walk, table of %zu frames, graphs, painted): median %.3f s of %d runs\n",
        rows, windowMedian, runs);
    std::printf("a frame chosen in the table, shown in the graphs and the spectrogram: median %.2f ms of %zu "
                "choices\n",
                median(choices), choices.size());
    std::printf("ratio window / CLI --details: %.2f\n", windowMedian / cliMedian);
    std::printf("ratio window / CLI --check --deep --details, the same walk: %.2f (aim: below 2)\n",
                windowMedian / deepMedian);
    std::printf("peak resident memory of this program: %.1f MiB\n", peakRssMiB());
    if (arguments.contains(QStringLiteral("--bound")))
        boundFigures();
    return 0;
}
