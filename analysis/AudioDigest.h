#pragma once

#include "analysis/Sha256.h"
#include "analysis/StreamInfo.h"
#include "analysis/WalkListener.h"

#include <cstdint>

namespace mpeg {

// SHA-256 of a stream's audio: the bytes of every audio frame of the walk, in file order; not the
// info frame's (its counts change when the stream is mended), not the tags', not what lies
// between frames. Two files with the same digest hold the same audio frames, whatever their tags.
// A listener of the walk that puts it into the StreamInfo at the walk's end.
class AudioDigest : public WalkListener {
public:
    explicit AudioDigest(StreamInfo& info)
        : info_(info) {}

    void frame(const WalkedFrame& frame) override;
    void end(std::int64_t audioEnd) override;

private:
    StreamInfo& info_;
    Sha256 sha_;
};

} // namespace mpeg
