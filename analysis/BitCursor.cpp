#include "analysis/BitCursor.h"

#include <algorithm>

namespace mpeg {

std::optional<std::uint32_t> BitCursor::read(int width) {
    const auto count = static_cast<std::size_t>(width);
    if (width < 0 || width > 24 || count > remaining())
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t end = position_ + count; position_ < end; ++position_)
        value = value << 1 | static_cast<std::uint32_t>(bytes_[position_ / 8] >> (7 - position_ % 8) & 1);
    return value;
}

std::optional<int> BitCursor::bit() {
    if (position_ >= limit_)
        return std::nullopt;
    const int value = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
    ++position_;
    return value;
}

bool BitCursor::skip(std::size_t count) {
    if (count > remaining())
        return false;
    position_ += count;
    return true;
}

void BitCursor::setWindow(std::size_t position, std::size_t limit) {
    limit_ = std::min(limit, bytes_.size() * 8);
    position_ = std::min(position, limit_);
}

} // namespace mpeg
