#include "inspector/RepairWriter.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/repair/RepairCommit.h"
#include "analysis/report/RepairCommitText.h"
#include "analysis/report/ReportText.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace {

// Runs on the worker thread: the copy written, proven and named, or why not (RepairCommit.h). A
// stop gives an outcome nobody reads; the temporary file goes with it.
std::shared_ptr<RepairWriter::Outcome> writeCopy(const RepairWriter::Order& order,
                                                 const std::stop_token& stop,
                                                 const std::function<void(int)>& progress) {
    auto outcome = std::make_shared<RepairWriter::Outcome>();
    try {
        mpeg::InputFile source(order.source);
        // Told at most a thousand times a copy: whenever the figure changes.
        const std::int64_t total = order.start->plan.copySize;
        int told = -1;
        const auto written = [&](std::int64_t bytes) {
            const int permille =
                total > 0 ? static_cast<int>(std::min<std::int64_t>(bytes * 1000 / total, 1000)) : 1000;
            if (permille != std::exchange(told, permille))
                progress(permille);
        };
        using Place = mpeg::RepairTarget::Place;
        const mpeg::RepairCommit commit = mpeg::commitRepair(
            source, order.source, *order.start,
            {order.replace ? Place::AgreedName : Place::NewName, order.target, std::nullopt}, order.deep,
            stop, written);
        outcome->written = commit.written();
        if (commit.written())
            outcome->copyCheck = commit.proof.check;
        else
            outcome->why = QString::fromStdString(mpeg::notWrittenText(commit, mpeg::Language::German));
    } catch (const mpeg::IoError& error) {
        outcome->why = QString::fromStdString(mpeg::failureText(error));
    } catch (const std::exception& error) {
        // A failed allocation has no better message than its own.
        outcome->why = QString::fromStdString(mpeg::asSentence(error.what()));
    }
    return outcome;
}

} // namespace

RepairWriter::RepairWriter(QObject* parent)
    : QObject(parent) {
    // Sent on the worker thread, taken on this object's.
    connect(this, &RepairWriter::progressPosted, this, &RepairWriter::tellProgress, Qt::QueuedConnection);
    connect(this, &RepairWriter::endPosted, this, &RepairWriter::end, Qt::QueuedConnection);
}

RepairWriter::~RepairWriter() {
    // Every copy must end before this object does: a copy posts its outcome to it.
    for (auto& [copy, thread] : threads_)
        thread.request_stop();
    threads_.clear();
}

void RepairWriter::tellProgress(quint64 copy, int permille) {
    if (copy == current_)
        emit progressed(permille);
}

void RepairWriter::start(Order order) {
    stop();
    const std::uint64_t copy = ++last_;
    current_ = copy;
    threads_.emplace(copy, std::jthread([this, copy, order = std::move(order)](const std::stop_token& stop) {
                         auto progress = [this, copy](int permille) {
                             emit progressPosted(copy, permille);
                         };
                         emit endPosted(copy, writeCopy(order, stop, progress));
                     }));
}

void RepairWriter::stop() {
    if (const auto thread = threads_.find(current_); thread != threads_.end())
        thread->second.request_stop();
    current_ = 0;
}

void RepairWriter::end(quint64 copy, const std::shared_ptr<const Outcome>& outcome) {
    // The thread posted this as its last act: joining it takes no time.
    threads_.erase(copy);
    if (copy != current_)
        return;
    current_ = 0;
    emit finished(outcome);
}
