#pragma once

#include "analysis/check/StreamCheck.h"
#include "analysis/repair/FileRepair.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

// Writes repaired copies on worker threads, the safe way, and reports back to the user-interface
// thread by queued calls: the copy goes into a file in the target's folder that has no name yet
// (TemporaryFile), is flushed with the original's permission bits, walked again and held against
// the plan (writeAndProveCopy), and only then named. Whatever fails, and a stop, leaves no file behind
// and the original as it was.
//
// A new copy, or stop(), drops the one under way: its thread ends at the next piece it copies or
// the next stop check of its walk, and its outcome is not told. The object's end waits for every
// thread.
class RepairWriter : public QObject {
    Q_OBJECT

public:
    // What to write.
    struct Order {
        std::string source;   // the original, by its name's bytes
        std::string target;   // the copy's name
        bool replace = false; // a file of the target's name, which the user agreed to replace
        std::shared_ptr<const mpeg::RepairStart> start; // the original's walk and the plan
        bool deep = false;                              // the copy is walked as the plan's walk was
    };

    // What came of it.
    struct Outcome {
        bool written = false;
        mpeg::StreamCheck copyCheck; // what the copy's walk found, when written
        QString why;                 // why not, in German, as a sentence
    };

    explicit RepairWriter(QObject* parent = nullptr);
    ~RepairWriter() override;
    RepairWriter(const RepairWriter&) = delete;
    RepairWriter& operator=(const RepairWriter&) = delete;

    // Starts writing the copy; the one before is dropped.
    void start(Order order);
    // Drops the copy under way.
    void stop();

    // Whether a copy whose outcome is wanted is under way.
    bool isBusy() const { return current_ != 0; }
    // Threads still running, dropped copies included.
    std::size_t running() const { return threads_.size(); }

signals:
    // The wanted copy's bytes are written `permille` thousandths of the way.
    void progressed(int permille);
    // The wanted copy has ended.
    void finished(std::shared_ptr<const RepairWriter::Outcome> outcome);

    // From a worker thread: copy `copy` has come that far; it has ended, as its last act.
    void progressPosted(quint64 copy, int permille);
    void endPosted(quint64 copy, std::shared_ptr<const RepairWriter::Outcome> outcome);

private:
    void tellProgress(quint64 copy, int permille);
    void end(quint64 copy, const std::shared_ptr<const Outcome>& outcome);

    std::uint64_t current_ = 0; // 0: none whose outcome is wanted
    std::uint64_t last_ = 0;
    std::map<std::uint64_t, std::jthread> threads_;
};
