#include "analysis/io/RunReader.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"

#include <algorithm>
#include <vector>

namespace mpeg {

namespace {

// How many bytes of runs are gathered before the reader hears of them, and how many it reads at a
// time.
constexpr std::int64_t Gathered = std::int64_t{4} << 20;
constexpr std::size_t Piece = std::size_t{1} << 20;

} // namespace

RunReader::RunReader(InputFile& file, Take take)
    : file_(file)
    , take_(std::move(take))
    , thread_([this] { read(); }) {}

RunReader::~RunReader() {
    abandon();
    if (thread_.joinable())
        thread_.join();
}

void RunReader::add(std::int64_t offset, std::int64_t end) {
    if (offset != gathering_.second)
        handOn();
    if (gathering_.first == gathering_.second)
        gathering_.first = offset;
    gathering_.second = end;
    if (gathering_.second - gathering_.first >= Gathered)
        handOn();
}

void RunReader::handOn() {
    if (gathering_.second > gathering_.first) {
        {
            const std::lock_guard lock(mutex_);
            runs_.push_back(gathering_);
        }
        changed_.notify_one();
    }
    gathering_.first = gathering_.second;
}

bool RunReader::finish() {
    handOn();
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_one();
    if (thread_.joinable())
        thread_.join();
    if (failure_)
        std::rethrow_exception(failure_);
    return !abandoned_;
}

void RunReader::abandon() {
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
        runs_.clear();
    }
    changed_.notify_one();
}

void RunReader::read() {
    std::vector<std::uint8_t> buffer(Piece);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !runs_.empty() || closed_ || abandoned_; });
        if (abandoned_ || runs_.empty())
            return;
        const Run run = runs_.front();
        runs_.pop_front();
        lock.unlock();
        try {
            for (std::int64_t at = run.first; at < run.second && !abandoned_;) {
                const auto count = static_cast<std::size_t>(std::min<std::int64_t>(run.second - at, Piece));
                if (file_.readAt(at, buffer.data(), count) != count)
                    throw IoError(IoError::ReadPastEnd);
                take_(std::span(buffer).first(count));
                at += static_cast<std::int64_t>(count);
            }
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            runs_.clear();
            return;
        }
        lock.lock();
    }
}

} // namespace mpeg
