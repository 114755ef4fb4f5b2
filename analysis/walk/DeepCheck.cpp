/*
 * Runs each audio frame through the main data check, marks the frame intact or damaged and tallies
 * the result in the StreamInfo. Sampled frames also get their spectrum, through a pointer to the
 * single spectrum_ that the next sampled frame reuses.
 */
#include "analysis/walk/DeepCheck.h"

namespace mpeg {

DeepCheck::DeepCheck(StreamInfo& info, int spectrumStride, bool codedBandwidth, int sample)
    : info_(info)
    , stride_(spectrumStride)
    , codedBandwidth_(codedBandwidth)
    , sample_(sample) {
    info_.deepChecked = true;
}

void DeepCheck::judge(WalkedFrame& frame) {
    // The info frame takes a number too, so firstDamagedFrame counts it.
    const std::int64_t number = frames_++;
    if (frame.info) {
        check_.reset();
        return;
    }
    const bool sampled = stride_ > 0 && number % stride_ == 0;
    // Set before the stride may double, so the frame that completes a sample keeps the old weight.
    // With stride 8 and sample_ 2, frames 0 and 8 weigh 8, and frame 16 weighs 16.
    spectrum_.weight = stride_;
    // Each `sample_` frames read for their values, the stride doubles: a long stream's later
    // frames stand for more frames each (their weight), and the sample grows with the logarithm
    // of the stream's length.
    constexpr int LongestStride = 1024;
    if (sampled && sample_ > 0 && ++sampledAtStride_ == sample_ && stride_ < LongestStride) {
        stride_ *= 2;
        sampledAtStride_ = 0;
    }
    const MainDataCheck::Verdict verdict =
        check_.frame(frame.bytes, frame.shape, sampled ? &spectrum_ : nullptr, codedBandwidth_);
    if (verdict.outcome == MainDataCheck::Outcome::Ok || verdict.outcome == MainDataCheck::Outcome::Damaged)
        ++info_.judgedFrames;
    if (verdict.outcome == MainDataCheck::Outcome::Ok) {
        frame.damaged = DamageState::Intact;
        if (codedBandwidth_ || sampled)
            frame.codedHz = linesToHz(verdict.codedLines, frame.shape.samplingRate);
        if (sampled)
            frame.spectrum = &spectrum_;
    }
    if (verdict.outcome != MainDataCheck::Outcome::Damaged)
        return;
    frame.damaged = DamageState::Damaged;
    frame.damage = verdict.damage;
    if (info_.damagedFrames.count == 0) {
        info_.firstDamagedFrame = number;
        info_.firstDamage = verdict.damage;
    }
    info_.damagedFrames.add(frame.offset);
}

void DeepCheck::syncLoss(const SyncLoss& loss) {
    if (loss.cut || loss.streamChange)
        check_.reset();
}

} // namespace mpeg
