#include "analysis/io/LookaheadReader.h"

#include "analysis/io/InputFile.h"

#include <algorithm>
#include <cstring>

namespace mpeg {

LookaheadReader::LookaheadReader(InputFile& file, std::size_t capacity)
    : file_(file)
    , buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity))
    , capacity_(capacity) {}

std::span<const std::uint8_t> LookaheadReader::fill(std::int64_t offset, std::size_t count) {
    offset = std::max(offset, position_);
    // Read through whatever lies between the buffer's end and the position.
    while (bufferEnd() < position_ && !ended_ && bufferEnd() < limit_) {
        bufferOffset_ = bufferEnd();
        size_ = 0;
        readAtLeast(1);
    }
    if (bufferEnd() >= position_) {
        // Drop the bytes before the position, so that the buffer has room ahead of it.
        const auto drop = static_cast<std::size_t>(position_ - bufferOffset_);
        std::memmove(buffer_.get(), buffer_.get() + drop, size_ - drop);
        size_ -= drop;
        bufferOffset_ = position_;
        const auto ahead = static_cast<std::size_t>(
            std::min<std::int64_t>(offset - position_, static_cast<std::int64_t>(capacity_)));
        readAtLeast(std::min(capacity_, ahead + count));
    }
    updateVisibleEnd();
    if (offset >= visibleEnd_)
        return {};
    return {buffer_.get() + (offset - bufferOffset_),
            std::min(count, static_cast<std::size_t>(visibleEnd_ - offset))};
}

void LookaheadReader::readAtLeast(std::size_t wanted) {
    while (size_ < wanted && !ended_ && bufferEnd() < limit_) {
        // As much as fits: a regular file fills the whole buffer in one call.
        const std::size_t got = file_.readSome(buffer_.get() + size_, capacity_ - size_);
        ended_ = got == 0;
        size_ += got;
    }
}

void LookaheadReader::advanceTo(std::int64_t offset) {
    position_ = std::max(position_, offset);
    if (position_ > bufferEnd())
        fill(position_, 0);
}

} // namespace mpeg
