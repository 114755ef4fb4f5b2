#include "inspector/StreamWalk.h"

#include "analysis/InputFile.h"
#include "analysis/IoError.h"
#include "analysis/ReportText.h"
#include "analysis/StreamProbe.h"

#include <exception>
#include <utility>

namespace {

// The four bytes at the first frame, read anew: the walk hands on what it makes of a frame, not
// its bytes.
void readFirstHeader(const std::string& fileName, StreamWalk::Result& result) {
    if (!result.info.firstFrameOffset)
        return;
    try {
        mpeg::HeaderBytes bytes{};
        mpeg::InputFile file(fileName);
        if (file.readAt(*result.info.firstFrameOffset, bytes.data(), bytes.size()) != bytes.size())
            throw mpeg::IoError(mpeg::IoError::ReadPastEnd);
        file.close();
        result.firstHeader = mpeg::decodeFrameHeader(bytes);
    } catch (const std::exception& error) {
        result.firstHeaderProblem = QString::fromStdString(mpeg::asSentence(error.what()));
    }
}

// Runs on the worker thread: everything the window shows of the file, or the German message of
// the failure that ended the walk.
std::shared_ptr<StreamWalk::Result> walkFile(const std::string& fileName, const std::stop_token& stop,
                                             std::size_t tableLimit,
                                             mpeg::FrameCollector::Progress progress) {
    auto result = std::make_shared<StreamWalk::Result>();
    try {
        // A pipe whose writer sends nothing must not keep the thread, which the window's end
        // waits for, beyond a stop.
        const mpeg::FrameHeader header = mpeg::decodeFrameHeader(
            mpeg::readHeaderFile(fileName, [&stop] { return !stop.stop_requested(); }));
        auto collector = std::make_shared<mpeg::FrameCollector>(
            tableLimit, mpeg::FrameGroups::DefaultCapacity, std::move(progress));
        result->info = mpeg::probeStream(fileName, stop, collector.get());
        collector->finish();
        // One after the other, as the command line prints them.
        result->report =
            QString::fromStdString(mpeg::headerReport(fileName, header) + mpeg::streamReport(result->info));
        result->check = mpeg::checkStream(result->info);
        result->frames = std::move(collector);
        readFirstHeader(fileName, *result);
    } catch (const std::exception& error) {
        // IoError carries the message the user sees; a failed allocation has no better one.
        result = std::make_shared<StreamWalk::Result>();
        result->failed = true;
        result->report = QString::fromStdString(mpeg::asSentence(error.what()));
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
    if (const auto running = threads_.find(current_); running != threads_.end())
        running->second.request_stop();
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
