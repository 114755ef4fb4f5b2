/*
 * Joins adjacent audio frames into runs on the walk's thread and queues them for a second thread,
 * which reads the bytes and carries one CRC across all runs. The mutex guards the queue and the
 * ending flag; the walk reads the CRC and any failure only after the join. Frames before a wanted
 * info frame are ignored.
 */
#include "analysis/MusicCrc.h"

#include "analysis/Crc16Arc.h"
#include "analysis/InfoFrame.h"
#include "analysis/InputFile.h"
#include "analysis/IoError.h"

#include <algorithm>
#include <vector>

namespace mpeg {

MusicCrc::MusicCrc(StreamInfo& info, InputFile& file)
    : info_(info)
    , file_(file) {}

MusicCrc::~MusicCrc() {
    stopThread();
}

void MusicCrc::frame(const WalkedFrame& frame) {
    if (frame.info) {
        const auto& encoder = frame.tags != nullptr ? frame.tags->encoder : std::nullopt;
        wanted_ = encoder && encoder->musicLength != 0;
        if (wanted_ && !thread_.joinable())
            thread_ = std::thread([this] { takeCrc(); });
        return;
    }
    if (!wanted_)
        return;
    const std::int64_t end = frame.offset + frame.length;
    // A gap closes the run: after frames of 417 bytes at 1000 and 1417, one at 2000 hands on 1000
    // to 1834 and starts anew.
    if (frame.offset != run_.second) {
        handOn();
        run_.first = frame.offset;
    }
    run_.second = end;
    if (run_.second - run_.first >= Handed)
        handOn();
}

void MusicCrc::handOn() {
    if (run_.second <= run_.first)
        return;
    {
        const std::lock_guard lock(mutex_);
        spans_.push_back(run_);
    }
    changed_.notify_one();
    run_.first = run_.second;
}

// The thread: the spans in the order the walk handed them, read a piece at a time.
void MusicCrc::takeCrc() {
    constexpr std::size_t Piece = std::size_t{1} << 20;
    std::vector<std::uint8_t> buffer(Piece);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !spans_.empty() || ending_; });
        // Tests the queue, not the flag, so spans still waiting when the end is signalled are read
        // first.
        if (spans_.empty())
            return;
        const Span span = spans_.front();
        spans_.pop_front();
        lock.unlock();
        try {
            for (std::int64_t at = span.first; at < span.second;) {
                const auto count = static_cast<std::size_t>(std::min<std::int64_t>(span.second - at, Piece));
                if (file_.readAt(at, buffer.data(), count) != count)
                    throw IoError(IoError::ReadPastEnd);
                crc_ = crc16Arc(std::span(buffer).first(count), crc_);
                at += static_cast<std::int64_t>(count);
            }
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            spans_.clear();
            return;
        }
        lock.lock();
    }
}

void MusicCrc::stopThread() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_one();
    // Both end() and the destructor come here; the second call finds nothing to join.
    if (thread_.joinable())
        thread_.join();
}

void MusicCrc::end(std::int64_t /*audioEnd*/) {
    if (!wanted_)
        return;
    // The last run must be queued before the thread is told to end, or its bytes would miss the
    // CRC.
    handOn();
    stopThread();
    if (failure_)
        std::rethrow_exception(failure_);
    info_.musicCrc = crc_;
}

} // namespace mpeg
