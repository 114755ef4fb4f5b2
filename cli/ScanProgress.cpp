/*
 * Turns a count of blocks into a percentage of the file and redraws the progress line when that
 * number changes.
 */
#include "cli/ScanProgress.h"

#include "analysis/form/BlockScan.h"
#include "cli/ProgressLine.h"

#include <algorithm>

namespace cli {

ScanProgress::ScanProgress(ProgressLine& line, Now now)
    : line_(line)
    , now_(std::move(now)) {}

void ScanProgress::start(std::string label, std::int64_t fileSize) {
    label_ = std::move(label);
    fileSize_ = fileSize;
    blocks_ = 0;
    // No percentage equals -1, so even 0 % is drawn.
    shownPercent_ = -1;
    started_ = now_();
}

void ScanProgress::finish() {
    line_.clearProgress();
    shownPercent_ = -1;
}

void ScanProgress::check() {
    if (fileSize_ <= 0 || now_() - started_ < Delay)
        return;
    // A file that grows while it is read would pass 100 %.
    const auto percent =
        static_cast<int>(std::min<std::int64_t>(blocks_ * mpeg::BlockSize * 100 / fileSize_, 100));
    // With blocks of 417 bytes, 4096 of them in a file of 10,000,000 bytes give 17.
    if (percent == shownPercent_)
        return;
    shownPercent_ = percent;
    line_.progress(label_ + ": " + std::to_string(percent) + " %");
}

} // namespace cli
