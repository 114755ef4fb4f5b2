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
    if (options.map)
        walk.map.emplace(options.mapRanges);
    WalkRequest request{options.frames, options.check, walk.map ? &*walk.map : nullptr, options.deep,
                        options.listener};
    request.musicCrc = options.check;
    request.digest = options.digest;
    walk.stream = walkStream(file, file.knownSize().value_or(0), options.stop, request);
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
