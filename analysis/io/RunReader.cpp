#include "analysis/io/RunReader.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"
#include "analysis/io/ReadPool.h"

#include <algorithm>

namespace mpeg {

namespace {

// How many bytes of runs are gathered before the pool hears of them, and how many are read at a
// time.
constexpr std::int64_t Gathered = std::int64_t{4} << 20;
constexpr std::size_t Piece = std::size_t{1} << 20;

// Each thread that reads (the pool's, and a walk's at its end) has one buffer, kept for the next
// file, and as large as the runs it has read so far asked for, up to a piece.
std::vector<std::uint8_t>& readBuffer(std::size_t size) {
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < size)
        buffer.resize(size);
    return buffer;
}

} // namespace

RunReader::RunReader(InputFile& file, Take take)
    : file_(file)
    , take_(std::move(take)) {}

RunReader::~RunReader() {
    abandon();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !reading_; });
}

void RunReader::add(std::int64_t offset, std::int64_t end, std::span<const std::uint8_t> bytes) {
    if (!pooled_) {
        const bool gathered = gathering_.second > gathering_.first;
        const std::int64_t waiting = gathering_.second - gathering_.first;
        if (!bytes.empty() && !gathered && takenInline_ + (end - offset) <= InlineBytes) {
            take_(bytes);
            takenInline_ += end - offset;
            return;
        }
        // Runs whose bytes the caller does not hold are read at the end, while they are few.
        if (bytes.empty() && takenInline_ + waiting + (end - offset) > InlineBytes)
            pooled_ = true;
        if (!bytes.empty())
            pooled_ = true;
    }
    if (offset != gathering_.second)
        handOn(pooled_);
    if (gathering_.first == gathering_.second)
        gathering_.first = offset;
    gathering_.second = end;
    if (pooled_ && gathering_.second - gathering_.first >= Gathered)
        handOn(true);
}

void RunReader::handOn(bool toPool) {
    bool post = false;
    if (gathering_.second > gathering_.first) {
        const std::lock_guard lock(mutex_);
        if (!abandoned_) {
            runs_.push_back(gathering_);
            post = toPool && !reading_;
            reading_ = reading_ || post;
        }
    }
    gathering_.first = gathering_.second;
    if (!post)
        return;
    try {
        ReadPool::shared().post([this] {
            std::unique_lock lock(mutex_);
            drain(lock);
            reading_ = false;
            // Notified under the lock: the reader may be destroyed as soon as it sees reading_ false.
            changed_.notify_all();
        });
    } catch (...) {
        const std::lock_guard lock(mutex_);
        reading_ = false;
        throw;
    }
}

bool RunReader::finish() {
    handOn(pooled_);
    std::unique_lock lock(mutex_);
    if (pooled_)
        changed_.wait(lock, [this] { return !reading_; });
    else
        drain(lock);
    if (failure_)
        std::rethrow_exception(failure_);
    return !abandoned_;
}

void RunReader::abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    runs_.clear();
    next_ = 0;
}

void RunReader::drain(std::unique_lock<std::mutex>& lock) {
    while (next_ < runs_.size() && !abandoned_ && !failure_) {
        const Run run = runs_[next_++];
        lock.unlock();
        try {
            std::vector<std::uint8_t>& buffer =
                readBuffer(static_cast<std::size_t>(std::min<std::int64_t>(run.second - run.first, Piece)));
            for (std::int64_t at = run.first; at < run.second;) {
                const auto count = static_cast<std::size_t>(std::min<std::int64_t>(run.second - at, Piece));
                if (file_.readAt(at, buffer.data(), count) != count)
                    throw IoError(IoError::ReadPastEnd);
                if (abandoned_.load())
                    break;
                take_(std::span(buffer).first(count));
                at += static_cast<std::int64_t>(count);
            }
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            break;
        }
        lock.lock();
    }
    runs_.clear();
    next_ = 0;
}

} // namespace mpeg
