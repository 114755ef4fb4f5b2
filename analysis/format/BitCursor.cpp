/*
 * Clamps the limit to the span first, then the position to that limit, so remaining() cannot wrap.
 */
#include "analysis/format/BitCursor.h"

#include <algorithm>

namespace mpeg {

void BitCursor::setWindow(std::size_t position, std::size_t limit) {
    limit_ = std::min(limit, bytes_.size() * 8);
    position_ = std::min(position, limit_);
}

} // namespace mpeg
