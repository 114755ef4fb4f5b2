#pragma once

#include "analysis/format/FrameShape.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The frames of an encoded file with no tags, each cut at the length its header gives; for free
// format, at the next header of the same stream. Stops at the first byte that starts no frame.
struct FileFrame {
    std::span<const std::uint8_t> bytes;
    mpeg::FrameShape shape;
    std::size_t offset; // in the file
};

inline std::vector<FileFrame> framesOf(const std::vector<std::uint8_t>& file) {
    std::vector<FileFrame> frames;
    std::size_t offset = 0;
    while (offset + 4 <= file.size()) {
        const std::optional<mpeg::FrameShape> shape = mpeg::frameShapeOf(mpeg::headerWord(&file[offset]));
        if (!shape)
            break;
        std::size_t length = static_cast<std::size_t>(shape->length);
        if (length == 0) {
            // Free format: up to the next header of the same kind.
            length = file.size() - offset;
            for (std::size_t next = offset + 4; next + 4 <= file.size(); ++next) {
                const std::optional<mpeg::FrameShape> other =
                    mpeg::frameShapeOf(mpeg::headerWord(&file[next]));
                if (other && other->sameStreamAs(*shape) && other->bitrateIndex == 0) {
                    length = next - offset;
                    break;
                }
            }
        }
        length = std::min(length, file.size() - offset);
        frames.push_back({std::span(file).subspan(offset, length), *shape, offset});
        offset += length;
    }
    return frames;
}
