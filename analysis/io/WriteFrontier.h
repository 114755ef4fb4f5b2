#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mpeg {

// How far a file of a known size has been written, for a reader that follows the writer (the
// walk of a copy while it is made): the bytes from 0 up to the head and from the tail to the end
// are there. A read of bytes not yet written waits for them. Written by one thread, read by any.
class WriteFrontier {
public:
    explicit WriteFrontier(std::int64_t size)
        : size_(size)
        , tail_(size) {}

    // The bytes from `from` to the end are written.
    void wroteTail(std::int64_t from);
    // The bytes up to `to` are written.
    void wroteHead(std::int64_t to);
    // Nothing more will be written: the reads that wait give up.
    void abandon();

    // Waits until bytes from `offset` on are written, and tells how many lie written in a row
    // from there (0 at the end); -1 once the writing was given up.
    std::int64_t awaitFrom(std::int64_t offset) const;
    // Waits until the `count` bytes from `offset` (those before the end) are written; false once
    // the writing was given up.
    bool await(std::int64_t offset, std::int64_t count) const;

private:
    std::int64_t written(std::int64_t offset) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::int64_t size_;
    std::int64_t head_ = 0;
    std::int64_t tail_;
    bool abandoned_ = false;
};

} // namespace mpeg
