/*
 * Default copy for sinks, passing a range of the source through a buffer of at most 1 MiB.
 */
#include "analysis/io/ByteSink.h"

#include "analysis/io/InputFile.h"
#include "analysis/io/IoError.h"

#include <algorithm>
#include <vector>

namespace mpeg {

void ByteSink::copy(InputFile& source, std::int64_t offset, std::int64_t length) {
    constexpr std::int64_t Piece = std::int64_t{1} << 20;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(length, Piece)));
    for (std::int64_t done = 0; done < length;) {
        // 2.5 MiB go as 1, 1 and 0.5. When a piece comes up short, the earlier ones are already
        // written.
        const auto count = static_cast<std::size_t>(std::min(length - done, Piece));
        if (source.readAt(offset + done, buffer.data(), count) != count)
            throw IoError(IoError::ReadPastEnd);
        write(std::span(buffer).first(count));
        done += static_cast<std::int64_t>(count);
    }
}

} // namespace mpeg
