#include "TrailingTags.h"

namespace mpeg {

// Not written yet: finds no tag.
TrailingTags findTrailingTags(const ReadAt& /*readAt*/, std::int64_t fileSize, std::int64_t /*audioStart*/) {
    return {{}, fileSize};
}

} // namespace mpeg
