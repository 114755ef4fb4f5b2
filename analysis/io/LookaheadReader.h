#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace mpeg {

class InputFile;

// Reads a file forwards through one buffer, allocated once, and lets the caller look at bytes
// ahead of its position without copying them: a frame walk looks at the next few frames before
// it moves on. Bytes before the position may be dropped. Bytes at or after the limit are never
// handed out, as if the file ended there.
class LookaheadReader {
public:
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 20;
    static constexpr std::int64_t NoLimit = std::numeric_limits<std::int64_t>::max();

    explicit LookaheadReader(InputFile& file, std::size_t capacity = DefaultCapacity);

    // The most a caller may look ahead of the position in one call.
    std::size_t maxLookahead() const { return capacity_ / 4; }

    void setLimit(std::int64_t limit) {
        limit_ = limit;
        updateVisibleEnd();
    }

    std::int64_t position() const { return position_; }

    // Up to `count` bytes from `offset` on, which lies at or after the position and at most
    // maxLookahead() beyond it. Fewer arrive only where the data (or the limit) ends. The span
    // stays valid until the next call.
    std::span<const std::uint8_t> peek(std::int64_t offset, std::size_t count) {
        if (offset >= position_ && offset + static_cast<std::int64_t>(count) <= visibleEnd_)
            return {buffer_.get() + (offset - bufferOffset_), count};
        return fill(offset, count);
    }

    // Moves the position forward to `offset`, reading through what lies between when it is not
    // in the buffer.
    void advanceTo(std::int64_t offset);

    // Where the data ends: the limit, or the end of the file when it came sooner (or is known
    // to come sooner: a file that shrank).
    std::int64_t dataEnd() const { return ended_ ? std::min(bufferEnd(), limit_) : limit_; }

    // Whether the file ended before the limit: it is shorter than its size said (it shrank).
    bool endedBeforeLimit() const { return ended_ && limit_ != NoLimit && bufferEnd() < limit_; }

private:
    std::int64_t bufferEnd() const { return bufferOffset_ + static_cast<std::int64_t>(size_); }
    void updateVisibleEnd() { visibleEnd_ = std::min(bufferEnd(), limit_); }
    std::span<const std::uint8_t> fill(std::int64_t offset, std::size_t count);
    // Reads into the free end of the buffer until it holds `wanted` bytes or the data ends.
    void readAtLeast(std::size_t wanted);

    InputFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_;
    std::int64_t limit_ = NoLimit;
    std::int64_t bufferOffset_ = 0; // file offset of buffer_[0]
    std::size_t size_ = 0;          // bytes held
    std::int64_t visibleEnd_ = 0;   // min(bufferEnd(), limit_)
    std::int64_t position_ = 0;
    bool ended_ = false; // a read found the end of the file
};

} // namespace mpeg
