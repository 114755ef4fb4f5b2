#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mpeg {

// The threads that read behind a walk or a writer (see RunReader), shared by every file of a run
// and living as long as the program: a batch of thousands of files starts a few threads, not one
// per file. A thread is started only when a task waits and none is free, up to one per processor;
// it then waits for the next task.
class ReadPool {
public:
    using Task = std::function<void()>;

    // The program's pool.
    static ReadPool& shared();

    // At most `threads` threads (at least one).
    explicit ReadPool(std::size_t threads);
    // Lets the threads finish the tasks they hold and waits for them; tasks that wait are dropped.
    ~ReadPool();
    ReadPool(const ReadPool&) = delete;
    ReadPool& operator=(const ReadPool&) = delete;

    // Runs `task` on one of the threads, as soon as one is free. A task must not wait for another.
    void post(Task task);

    // How many threads the pool has started so far.
    std::size_t started() const;

private:
    void work();

    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool ending_ = false;
};

} // namespace mpeg
