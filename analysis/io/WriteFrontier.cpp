/*
 * Records a file's written head and tail under one mutex and wakes all waiting readers at each
 * report or when writing is abandoned.
 */
#include "analysis/io/WriteFrontier.h"

#include <algorithm>

namespace mpeg {

void WriteFrontier::wroteTail(std::int64_t from) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A later report of a shorter tail takes nothing back.
        tail_ = std::min(tail_, from);
    }
    changed_.notify_all();
}

void WriteFrontier::wroteHead(std::int64_t to) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        head_ = std::max(head_, to);
    }
    changed_.notify_all();
}

void WriteFrontier::abandon() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
}

// The bytes written in a row from `offset`, with mutex_ held; 0 at the end, -1 where they are
// not written yet.
std::int64_t WriteFrontier::written(std::int64_t offset) const {
    if (offset >= size_)
        return 0;
    if (head_ >= tail_ || offset >= tail_)
        return size_ - offset;
    // Size 100, head 40, tail 90: offset 30 gives 10, offset 50 gives -1.
    return offset < head_ ? head_ - offset : -1;
}

std::int64_t WriteFrontier::awaitFrom(std::int64_t offset) const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || written(offset) >= 0; });
    // Bytes written before the abandoning are still reported; only the gap gives -1.
    return abandoned_ && written(offset) < 0 ? -1 : written(offset);
}

bool WriteFrontier::await(std::int64_t offset, std::int64_t count) const {
    const std::int64_t end = std::min(offset + count, size_);
    // A run can stop at the head, so the rest is awaited anew from there.
    for (std::int64_t at = offset; at < end;) {
        const std::int64_t got = awaitFrom(at);
        if (got <= 0)
            return got == 0;
        at += got;
    }
    return true;
}

} // namespace mpeg
