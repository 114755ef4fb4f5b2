#pragma once

#include "analysis/checksum/Sha256.h"
#include "analysis/io/RunReader.h"
#include "analysis/walk/StreamInfo.h"
#include "analysis/walk/WalkListener.h"

#include <cstdint>

namespace mpeg {

class InputFile;

// SHA-256 of a stream's audio: the bytes of every audio frame of the walk, in file order; not the
// info frame's (its counts change when the stream is mended), not the tags', not what lies
// between frames. Two files with the same digest hold the same audio frames, whatever their tags.
// A listener of the walk that puts it into the StreamInfo at the walk's end.
//
// A short stream is digested from the walk's own bytes as the frames come; beyond that a RunReader
// reads the frames' bytes from the file a piece behind the walk, on a thread of the program's pool,
// and digests them meanwhile, so that the whole takes about what the digest alone does.
class AudioDigest : public WalkListener {
public:
    AudioDigest(StreamInfo& info, InputFile& file);

    void frame(const WalkedFrame& frame) override;
    void end(std::int64_t audioEnd) override;

private:
    StreamInfo& info_;
    Sha256 sha_;
    RunReader reader_;
};

} // namespace mpeg
