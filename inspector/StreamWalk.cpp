#include "inspector/StreamWalk.h"

#include "analysis/check/FileAnalysis.h"
#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/repair/RepairSurvey.h"
#include "analysis/report/ReportText.h"

#include <exception>
#include <utility>

namespace {

// Runs on the worker thread: everything the window shows of the file, or the message of the
// failure that ended the walk, as the command line words it.
//
// The file is opened once, for the header and the walk, as the command line does: a pipe hands
// out its bytes only once, and a second open would walk the stream from where the header read
// left it. The walk reads the file again from its start, which a pipe cannot do: it fails there.
std::shared_ptr<StreamWalk::Result> walkFile(const std::string& fileName, const std::stop_token& stop,
                                             std::size_t tableLimit,
                                             mpeg::FrameCollector::Progress progress) {
    auto result = std::make_shared<StreamWalk::Result>();
    const auto failed = [&result](const QString& message) {
        result = std::make_shared<StreamWalk::Result>();
        result->failed = true;
        result->report = message;
    };
    try {
        // A pipe whose writer sends nothing must not keep the thread, which the window's end
        // waits for, beyond a stop.
        mpeg::InputFile file(fileName, [&stop] { return !stop.stop_requested(); });
        mpeg::HeaderBytes bytes{};
        const mpeg::FrameHeader header = mpeg::readFileHeader(file, bytes);
        auto collector = std::make_shared<mpeg::FrameCollector>(
            tableLimit, mpeg::FrameGroups::DefaultCapacity, std::move(progress));
        // The window looks inside the frames always: on this thread it costs a fraction of the
        // time the walk takes to read the file, and the table and the graphs show each damaged frame.
        // It also takes what a repair's plan needs besides: the frames' lengths, the info frame.
        mpeg::RepairSurvey survey;
        auto spectrogram =
            std::make_shared<mpeg::Spectrogram>(StreamWalk::SpectrogramColumns, StreamWalk::SpectrogramRows);
        mpeg::FileWalk walk =
            mpeg::walkFile(file, {.stop = stop,
                                  .listeners = {collector.get(), &survey, spectrogram.get()},
                                  .records = true,
                                  .check = true,
                                  .deep = StreamWalk::Deep,
                                  .spectra = true,
                                  .map = true,
                                  .firstAudioHeader = true});
        if (stop.stop_requested())
            return result;
        result->info = std::move(walk.stream);
        result->check = std::move(*walk.check);
        result->map = std::move(*walk.map);
        result->firstAudioHeader = walk.firstAudioHeader;
        // The verdict first, then the header, the stream and the map as the command line prints
        // them.
        result->report = QString::fromStdString(
            mpeg::checkReport(result->check) + "\n" + mpeg::headerReport(fileName, header) +
            mpeg::streamReport(StreamWalk::detailsOf(result->info)) + mpeg::mapReport(result->map));
        result->frames = std::move(collector);
        result->spectrogram = std::move(spectrogram);
        // A repair may be asked for later, and a plan is never made on the user-interface thread.
        std::optional<mpeg::RepairStart> repair = mpeg::planFileRepair(
            file, {result->info, result->check, result->map, survey}, StreamWalk::Deep, stop);
        if (repair)
            result->repair = std::make_shared<const mpeg::RepairStart>(std::move(*repair));
        if (stop.stop_requested())
            return result;
        file.close();
    } catch (const mpeg::IoError& error) {
        failed(QString::fromStdString(mpeg::failureText(error)));
    } catch (const std::exception& error) {
        // A failed allocation has no better message than its own.
        failed(QString::fromStdString(mpeg::asSentence(error.what())));
    }
    return result;
}

} // namespace

StreamWalk::StreamWalk(QObject* parent)
    : QObject(parent) {
    // Sent on the worker thread, taken on this object's.
    connect(this, &StreamWalk::progressPosted, this, &StreamWalk::tellProgress, Qt::QueuedConnection);
}

void StreamWalk::tellProgress(quint64 walk, int permille) {
    if (walk == current_)
        emit progressed(permille);
}

StreamWalk::~StreamWalk() {
    // Every walk must end before this object does: a walk posts its result to it.
    for (auto& [walk, thread] : threads_)
        thread.request_stop();
    threads_.clear();
}

void StreamWalk::start(const std::string& nativeName) {
    stop();
    const std::uint64_t walk = ++last_;
    current_ = walk;
    const std::size_t limit = tableLimit_;
    threads_.emplace(
        walk, std::jthread([this, walk, limit, fileName = nativeName](const std::stop_token& stop) {
            // Told only when the figure changes: at most a thousand times a walk.
            auto progress = [this, walk](int permille) {
                emit progressPosted(walk, permille);
            };
            std::shared_ptr<const Result> result = walkFile(fileName, stop, limit, progress);
            QMetaObject::invokeMethod(
                this, [this, walk, result = std::move(result)] { end(walk, result); }, Qt::QueuedConnection);
        }));
}

void StreamWalk::stop() {
    if (const auto thread = threads_.find(current_); thread != threads_.end())
        thread->second.request_stop();
    current_ = 0;
}

void StreamWalk::end(std::uint64_t walk, const std::shared_ptr<const Result>& result) {
    // The thread posted this as its last act: joining it takes no time.
    threads_.erase(walk);
    if (walk != current_)
        return;
    current_ = 0;
    emit finished(result);
}
