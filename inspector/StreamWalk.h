#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/format/FrameHeader.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/view/FrameCollector.h"
#include "analysis/view/Spectrogram.h"
#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamInfo.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// Walks files for the stream details on worker threads, one walk per file asked for, and
// reports back to the user-interface thread by queued calls: how far the wanted walk has come,
// and what it found. Asking for another file, or stop(), drops the walk under way: its thread
// ends at the prober's next stop check and its result is not told. The object's end waits for
// every thread.
class StreamWalk : public QObject {
    Q_OBJECT

public:
    // What one walk found, whole; made on the worker thread and only read afterwards.
    struct Result {
        bool failed = false;
        // The header report and the stream report as the command line prints them, or the
        // message of the failure that ended the walk.
        QString report;
        mpeg::StreamInfo info;
        mpeg::StreamCheck check;
        mpeg::FileMap map;
        // The four bytes of the first audio frame, read again; absent without one.
        std::optional<mpeg::HeaderBytes> firstAudioHeader;
        // The frames for the table and the graphs.
        std::shared_ptr<const mpeg::FrameCollector> frames;
        // The spectrogram of a Layer III stream, from every frame's requantised lines.
        std::shared_ptr<const mpeg::Spectrogram> spectrogram;
        // The repair's first walk of the file and its plan, made on the same worker from the walk
        // above (FileRepair.h); absent after a failure.
        std::shared_ptr<const mpeg::RepairStart> repair;
    };

    // Whether the walks look inside the frames (DeepCheck.h): the window's, the repair's, and
    // the one of the repaired copy that proves it, which must walk as the plan's walk did.
    static constexpr bool Deep = true;
    // The spectrogram's groups of granules (twice this many at most) and rows of frequency.
    static constexpr int SpectrogramColumns = 2048, SpectrogramRows = 256;

    // The stream as the report and the figures show it, those of `mpegheader-cli --details`: the
    // bandwidth, which only the look inside measures, has its place beside the spectrogram.
    static mpeg::StreamInfo detailsOf(mpeg::StreamInfo info) {
        info.bandwidth.reset();
        return info;
    }

    explicit StreamWalk(QObject* parent = nullptr);
    ~StreamWalk() override;
    StreamWalk(const StreamWalk&) = delete;
    StreamWalk& operator=(const StreamWalk&) = delete;

    // Starts a walk over the file by `nativeName` (its bytes); the one before is dropped.
    void start(const std::string& nativeName);
    // Drops the walk under way.
    void stop();

    // Whether a walk whose result is wanted is under way.
    bool isBusy() const { return current_ != 0; }
    // Threads still running, dropped walks included.
    std::size_t running() const { return threads_.size(); }

    // How many frames a walk keeps for the table (FrameStore::DefaultLimit unless set).
    void setTableLimit(std::size_t limit) { tableLimit_ = limit; }

signals:
    // The wanted walk has come `permille` thousandths of the way; -1 when the input has no known
    // end.
    void progressed(int permille);
    // The wanted walk has ended.
    void finished(std::shared_ptr<const StreamWalk::Result> result);

    // From a worker thread: walk `walk` has come that far.
    void progressPosted(quint64 walk, int permille);

private:
    void tellProgress(quint64 walk, int permille);
    void end(std::uint64_t walk, const std::shared_ptr<const Result>& result);

    std::size_t tableLimit_ = mpeg::FrameStore::DefaultLimit;
    std::uint64_t current_ = 0; // 0: none whose result is wanted
    std::uint64_t last_ = 0;
    std::map<std::uint64_t, std::jthread> threads_;
};
