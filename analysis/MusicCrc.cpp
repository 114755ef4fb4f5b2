#include "analysis/MusicCrc.h"

#include "analysis/Crc16Arc.h"
#include "analysis/InfoFrame.h"

namespace mpeg {

void MusicCrc::frame(const WalkedFrame& frame) {
    if (frame.info) {
        const auto& encoder = frame.tags != nullptr ? frame.tags->encoder : std::nullopt;
        wanted_ = encoder && encoder->musicLength != 0;
        return;
    }
    if (wanted_)
        crc_ = crc16Arc(frame.bytes, crc_);
}

void MusicCrc::end(std::int64_t /*audioEnd*/) {
    if (wanted_)
        info_.musicCrc = crc_;
}

} // namespace mpeg
