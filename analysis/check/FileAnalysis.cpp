/*
 * Reads the header at the start of an open file and then walks that file again from offset 0,
 * adding a map, a check and the first audio header where the options ask for them.
 */
#include "analysis/check/FileAnalysis.h"

#include "analysis/io/InputFile.h"
#include "analysis/walk/StreamProbe.h"

namespace mpeg {

FrameHeader readFileHeader(InputFile& file, HeaderBytes& bytes) {
    file.readExact(bytes.data(), bytes.size());
    return decodeFrameHeader(bytes);
}

FileWalk walkFile(InputFile& file, const WalkOptions& options) {
    file.seek(0);
    FileWalk walk;
    WalkOptions walkOptions = options;
    // The pointer stays good: the map sits in `walk`, which outlives these options.
    if (options.map)
        walkOptions.listeners.push_back(&walk.map.emplace(options.mapRanges));
    walk.stream = walkStream(file, file.knownSize().value_or(0), walkOptions);
    if (options.stop.stop_requested())
        return walk;
    if (options.check)
        walk.check = checkStream(walk.stream);
    if (const auto offset = walk.stream.firstAudioFrameOffset; offset && options.firstAudioHeader) {
        HeaderBytes bytes{};
        if (file.readAt(*offset, bytes.data(), bytes.size()) == bytes.size())
            walk.firstAudioHeader = bytes;
    }
    return walk;
}

} // namespace mpeg
