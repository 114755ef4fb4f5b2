#include "analysis/walk/DeepCheck.h"

#include "analysis/walk/SpectrumListener.h"

#include <algorithm>

namespace mpeg {

DeepCheck::DeepCheck(StreamInfo& info, SpectrumListener* spectra, int stride)
    : info_(info)
    , spectra_(spectra)
    , stride_(std::max(1, stride)) {
    info_.deepChecked = true;
}

void DeepCheck::frame(const WalkedFrame& frame) {
    const std::int64_t number = frames_++;
    last_ = {frame.offset, DamageState::NotChecked, {}};
    if (frame.info) {
        check_.reset();
        return;
    }
    const bool sampled = spectra_ != nullptr && number % stride_ == 0;
    const MainDataCheck::Verdict verdict =
        check_.frame(frame.bytes, frame.shape, sampled ? &spectrum_ : nullptr);
    if (verdict.outcome == MainDataCheck::Outcome::Ok || verdict.outcome == MainDataCheck::Outcome::Damaged)
        ++info_.judgedFrames;
    if (verdict.outcome == MainDataCheck::Outcome::Ok) {
        last_.state = DamageState::Intact;
        last_.codedHz = linesToHz(verdict.codedLines, frame.shape.samplingRate);
        if (sampled)
            spectra_->spectrum(number, spectrum_);
    }
    if (verdict.outcome != MainDataCheck::Outcome::Damaged)
        return;
    last_.state = DamageState::Damaged;
    last_.damage = verdict.damage;
    if (info_.damagedFrames.count == 0) {
        const FrameDamage& damage = verdict.damage;
        info_.firstDamage = "frame " + std::to_string(number) + ", granule " +
                            std::to_string(damage.granule) + ", channel " + std::to_string(damage.channel) +
                            ": " + std::string(mainDataFaultText(damage.fault));
    }
    info_.damagedFrames.add(frame.offset);
}

void DeepCheck::syncLoss(const SyncLoss& loss) {
    if (loss.cut || loss.streamChange)
        check_.reset();
}

} // namespace mpeg
