#include "inspector/RepairWriter.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/TemporaryFile.h"
#include "analysis/report/ReportText.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <utility>

namespace {

// The failure's message, and for the ways writing a new file fails what the number means: "E/A-
// Fehler 28" alone does not tell a user that the disk is full.
QString writeFailure(const mpeg::IoError& error) {
    const char* meaning = nullptr;
    switch (error.code()) {
    case ENOSPC:
        meaning = "auf dem Datenträger ist kein Platz mehr";
        break;
    case EFBIG:
        meaning = "die Datei würde größer, als das System dem Programm erlaubt";
        break;
#ifdef EDQUOT
    case EDQUOT:
        meaning = "das Speicherkontingent ist erschöpft";
        break;
#endif
    case EROFS:
        meaning = "das Dateisystem lässt sich nur lesen";
        break;
    case EEXIST:
        meaning = "eine Datei dieses Namens ist inzwischen entstanden";
        break;
    default:
        return QString::fromStdString(mpeg::failureText(error));
    }
    return QString::fromStdString(mpeg::asSentence(std::string(error.what()) + ": " + meaning));
}

// Runs on the worker thread: the copy written, proven and named, or why not. A stop gives an
// outcome nobody reads; the temporary file goes with it.
std::shared_ptr<RepairWriter::Outcome> writeCopy(const RepairWriter::Order& order,
                                                 const std::stop_token& stop,
                                                 const std::function<void(int)>& progress) {
    auto outcome = std::make_shared<RepairWriter::Outcome>();
    try {
        mpeg::InputFile source(order.source);
        mpeg::TemporaryFile copy = mpeg::TemporaryFile::toBecome(order.target);
        // Told at most a thousand times a copy: whenever the figure changes.
        const std::int64_t total = order.start->plan.copySize;
        int told = -1;
        const auto written = [&](std::int64_t bytes) {
            const int permille =
                total > 0 ? static_cast<int>(std::min<std::int64_t>(bytes * 1000 / total, 1000)) : 1000;
            if (permille != std::exchange(told, permille))
                progress(permille);
        };
        // Written, flushed with the original's permission bits and walked again as the plan's walk
        // was; the audio of both files is digested while the copy is written.
        const mpeg::RepairProof proof =
            mpeg::writeAndProveCopy(source, *order.start, copy, source.mode(), order.deep, stop, written);
        if (stop.stop_requested())
            return outcome;
        if (!proof.holds) {
            // The library's reason may end in a figure in brackets: a full stop all the same.
            std::string why = "Die Kopie ist nicht, was der Plan verspricht: " + proof.failure;
            outcome->why = QString::fromStdString(why.ends_with('.') ? why : why + '.');
            return outcome;
        }
        // The window refused the open file as the target; a name that has come to stand for it
        // since is refused here.
        if (order.replace && mpeg::sameFile(order.source, order.target)) {
            outcome->why = QStringLiteral("Der gewählte Name steht für die geöffnete Datei.");
            return outcome;
        }
        copy.commit(order.target, order.replace);
        outcome->written = true;
        outcome->copyCheck = proof.check;
    } catch (const mpeg::IoError& error) {
        outcome->why = writeFailure(error);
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
