#include "analysis/walk/FrameRecorder.h"

#include "analysis/format/Layer3SideInfo.h"

namespace mpeg {

FrameRecorder::FrameRecorder(StreamObserver* observer, StreamInfo& info, const DeepCheck* deep)
    : observer_(observer)
    , info_(info)
    , deep_(deep) {}

FrameRecord FrameRecorder::recordOf(const WalkedFrame& frame) const {
    FrameRecord record;
    record.number = records_;
    record.offset = frame.offset;
    record.length = frame.length;
    record.bitrate = frameBitrate(frame.shape, frame.length);
    record.mode = frame.shape.mode;
    record.padding = frame.shape.padding;
    record.info = frame.info;
    record.crc = frame.crc;
    if (deep_ != nullptr && deep_->last().offset == frame.offset) {
        record.damaged = deep_->last().state;
        record.damage = deep_->last().damage;
    }
    return record;
}

void FrameRecorder::handOn(const FrameRecord& record) {
    if (observer_ != nullptr)
        observer_->frame(record);
}

void FrameRecorder::flush(int unused) {
    if (pending_) {
        pending_->unusedBytes = unused;
        handOn(*pending_);
        pending_.reset();
    }
    if (pendingLoss_) {
        if (observer_ != nullptr)
            observer_->syncLoss(*pendingLoss_);
        pendingLoss_.reset();
    }
}

void FrameRecorder::frame(const WalkedFrame& frame) {
    const std::optional<Layer3SideInfo> side = parseLayer3SideInfo(frame.bytes, frame.shape);
    if (observer_ == nullptr) {
        // The reservoir alone, for the check: no records to make.
        if (side && !frame.info)
            follow(frame, *side);
        return;
    }
    FrameRecord record = recordOf(frame);
    ++records_;
    if (!side) {
        flush(reservoir_.lastUnused());
        handOn(record);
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
        handOn(record);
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

void FrameRecorder::syncLoss(const SyncLoss& loss) {
    // Bytes between the info frame and the first audio frame are no break in the audio, which
    // starts after them: frames there that reach back start the stream in the middle, as they
    // would without the bytes.
    if (followed_)
        atStart_ = false;
    if (loss.cut || loss.streamChange || pendingLoss_) {
        flush(reservoir_.lastUnused());
        reservoir_.reset();
        if (observer_ != nullptr)
            observer_->syncLoss(loss);
        return;
    }
    // The frame before waits for the next frame's main_data_begin; the loss waits behind it.
    if (pending_)
        pendingLoss_ = loss;
    else if (observer_ != nullptr)
        observer_->syncLoss(loss);
}

void FrameRecorder::range(const WalkRange& range) {
    if (range.kind != RangeKind::TruncatedFrame)
        return;
    flush(reservoir_.lastUnused());
    if (observer_ != nullptr)
        observer_->truncatedFrame(range.offset);
}

void FrameRecorder::progress(std::int64_t offset, std::int64_t end) {
    if (observer_ != nullptr)
        observer_->progress(offset, end);
}

void FrameRecorder::end(std::int64_t /*audioEnd*/) {
    flush(reservoir_.lastUnused());
}

} // namespace mpeg
