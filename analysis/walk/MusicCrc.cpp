/*
 * Runs a CRC over the audio frames' bytes once an info frame has asked for it, and stores the
 * result at the walk's end.
 */
#include "analysis/walk/MusicCrc.h"

#include "analysis/checksum/Crc16Arc.h"
#include "analysis/tags/InfoFrame.h"

namespace mpeg {

void MusicCrc::frame(const WalkedFrame& frame) {
    if (frame.info) {
        const auto& encoder = frame.tags != nullptr ? frame.tags->encoder : std::nullopt;
        if (encoder && encoder->musicLength != 0 && !reader_)
            reader_.emplace(file_,
                            [this](std::span<const std::uint8_t> bytes) { crc_ = crc16Arc(bytes, crc_); });
        return;
    }
    if (reader_)
        reader_->add(frame.offset, frame.offset + frame.length, frame.bytes);
}

void MusicCrc::end(std::int64_t /*audioEnd*/) {
    // musicCrc stays absent when no CRC was wanted or finish() returns false.
    if (reader_ && reader_->finish())
        info_.musicCrc = crc_;
}

} // namespace mpeg
