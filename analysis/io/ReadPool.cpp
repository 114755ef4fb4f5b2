#include "analysis/io/ReadPool.h"

#include <algorithm>
#include <utility>

namespace mpeg {

ReadPool& ReadPool::shared() {
    static ReadPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

ReadPool::ReadPool(std::size_t threads)
    : limit_(std::max<std::size_t>(threads, 1)) {}

ReadPool::~ReadPool() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void ReadPool::post(Task task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // A thread that is free takes it; otherwise one more, while the limit allows.
        if (idle_ < tasks_.size() && threads_.size() < limit_) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (...) {
                // The threads there are take it in their turn; without any it would never run.
                if (threads_.empty()) {
                    tasks_.pop_back();
                    throw;
                }
            }
        }
    }
    wake_.notify_one();
}

std::size_t ReadPool::started() const {
    const std::lock_guard lock(mutex_);
    return threads_.size();
}

void ReadPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
        --idle_;
        if (ending_)
            return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace mpeg
