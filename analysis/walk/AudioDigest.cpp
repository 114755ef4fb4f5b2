/*
 * Passes each audio frame's byte range through the reader into one running SHA-256.
 */
#include "analysis/walk/AudioDigest.h"

namespace mpeg {

AudioDigest::AudioDigest(StreamInfo& info, InputFile& file)
    : info_(info)
    , reader_(file, [this](std::span<const std::uint8_t> bytes) { sha_.add(bytes); }) {}

void AudioDigest::frame(const WalkedFrame& frame) {
    if (!frame.info)
        reader_.add(frame.offset, frame.offset + frame.length, frame.bytes);
}

void AudioDigest::end(std::int64_t /*audioEnd*/) {
    // The digest is stored only when the reader finishes with true; otherwise the field stays
    // untouched.
    if (reader_.finish())
        info_.audioDigest = Sha256::hex(sha_.finish());
}

} // namespace mpeg
