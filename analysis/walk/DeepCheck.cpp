#include "analysis/walk/DeepCheck.h"

namespace mpeg {

DeepCheck::DeepCheck(StreamInfo& info, int spectrumStride)
    : info_(info)
    , stride_(spectrumStride) {
    info_.deepChecked = true;
}

void DeepCheck::judge(WalkedFrame& frame) {
    const std::int64_t number = frames_++;
    if (frame.info) {
        check_.reset();
        return;
    }
    const bool sampled = stride_ > 0 && number % stride_ == 0;
    const MainDataCheck::Verdict verdict =
        check_.frame(frame.bytes, frame.shape, sampled ? &spectrum_ : nullptr);
    if (verdict.outcome == MainDataCheck::Outcome::Ok || verdict.outcome == MainDataCheck::Outcome::Damaged)
        ++info_.judgedFrames;
    if (verdict.outcome == MainDataCheck::Outcome::Ok) {
        frame.damaged = DamageState::Intact;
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
