#include "analysis/walk/FrameRecorder.h"

#include "analysis/format/Layer3SideInfo.h"

namespace mpeg {

FrameRecorder::FrameRecorder(StreamInfo& info, WalkListener* records)
    : info_(info)
    , records_(records) {}

FrameRecord FrameRecorder::recordOf(const WalkedFrame& frame) const {
    FrameRecord record;
    record.number = count_;
    record.offset = frame.offset;
    record.length = frame.length;
    record.bitrate = frameBitrate(frame.shape, frame.length);
    record.mode = frame.shape.mode;
    record.padding = frame.shape.padding;
    record.info = frame.info;
    record.crc = frame.crc;
    record.damaged = frame.damaged;
    record.damage = frame.damage;
    record.codedHz = frame.codedHz;
    return record;
}

void FrameRecorder::flush(int unused) {
    if (!pending_)
        return;
    pending_->unusedBytes = unused;
    records_->record(*pending_);
    pending_.reset();
}

void FrameRecorder::frame(const WalkedFrame& frame) {
    const std::optional<Layer3SideInfo> side = parseLayer3SideInfo(frame.bytes, frame.shape);
    if (records_ == nullptr) {
        // The reservoir alone, for the check: no records to make.
        if (side && !frame.info)
            follow(frame, *side);
        return;
    }
    FrameRecord record = recordOf(frame);
    ++count_;
    if (!side) {
        flush(reservoir_.lastUnused());
        records_->record(record);
        return;
    }
    record.layer3 = true;
    record.mainDataBegin = side->mainDataBegin;
    record.mainDataBytes = side->mainDataBytes();
    const int space = layer3MainDataSpace(frame.shape, frame.length);
    if (frame.info) {
        // Its main data holds the tags, no audio: no frame after it may take from it.
        flush(reservoir_.lastUnused());
        record.unusedBytes = space;
        records_->record(record);
        return;
    }
    const BitReservoir::Step step = follow(frame, *side);
    flush(step.previousUnused);
    record.reservoir = step.reservoir;
    pending_ = record;
}

BitReservoir::Step FrameRecorder::follow(const WalkedFrame& frame, const Layer3SideInfo& side) {
    const BitReservoir::Step step =
        reservoir_.add(side, layer3MainDataSpace(frame.shape, frame.length), layer3MaxReach(frame.shape));
    if (step.underflow)
        (atStart_ ? info_.midStreamStart : info_.reservoirUnderflows).add(frame.offset);
    else
        atStart_ = false;
    followed_ = true;
    return step;
}

void FrameRecorder::range(const WalkRange& range) {
    if (range.kind == RangeKind::TruncatedFrame)
        flush(reservoir_.lastUnused());
    else if ((range.kind == RangeKind::Junk || range.kind == RangeKind::Padding) &&
             range.place == JunkPlace::AfterLastFrame)
        streamEnds_ = true;
}

void FrameRecorder::syncLoss(const SyncLoss& loss) {
    // Bytes between the info frame and the first audio frame are no break in the audio, which
    // starts after them: frames there that reach back start the stream in the middle, as they
    // would without the bytes.
    if (followed_)
        atStart_ = false;
    // Where no frame follows that reaches back across the loss, the frame before it is complete;
    // after inserted junk it waits for the next frame's main_data_begin.
    if (loss.cut || loss.streamChange || streamEnds_) {
        flush(reservoir_.lastUnused());
        reservoir_.reset();
    }
}

void FrameRecorder::end() {
    flush(reservoir_.lastUnused());
}

} // namespace mpeg
