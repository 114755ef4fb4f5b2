#include "analysis/BitCursor.h"

#include <algorithm>

namespace mpeg {

std::optional<std::uint32_t> BitCursor::read(int width) {
    const auto count = static_cast<std::size_t>(width);
    if (width < 0 || width > 24 || count > remaining())
        return std::nullopt;
    const std::uint32_t value = peek(width);
    position_ += count;
    return value;
}

std::uint32_t BitCursor::peek(int width) const {
    if (width <= 0 || width > 24)
        return 0;
    // The four bytes from the one that holds the position on, zeros past the span: with the bits
    // of the first byte before the position shifted out, at least 25 bits are left.
    std::uint32_t word = 0;
    const std::size_t first = position_ / 8;
    if (first + 4 <= bytes_.size()) {
        word = std::uint32_t{bytes_[first]} << 24 | std::uint32_t{bytes_[first + 1]} << 16 |
               std::uint32_t{bytes_[first + 2]} << 8 | std::uint32_t{bytes_[first + 3]};
    } else {
        for (std::size_t byte = first; byte < first + 4; ++byte)
            word = word << 8 | (byte < bytes_.size() ? bytes_[byte] : 0u);
    }
    word <<= position_ % 8;
    std::uint32_t value = word >> (32 - width);
    const auto count = static_cast<std::size_t>(width);
    if (count > remaining())
        value &= ~((1u << (count - remaining())) - 1u); // the bits past the limit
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
