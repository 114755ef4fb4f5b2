#include "analysis/AudioDigest.h"

namespace mpeg {

void AudioDigest::frame(const WalkedFrame& frame) {
    if (!frame.info)
        sha_.add(frame.bytes);
}

void AudioDigest::end(std::int64_t /*audioEnd*/) {
    info_.audioDigest = Sha256::hex(sha_.finish());
}

} // namespace mpeg
