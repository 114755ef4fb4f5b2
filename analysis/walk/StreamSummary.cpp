/*
 * Folds the walk's events into one StreamInfo held by reference: ranges, frames and sync losses
 * arrive in file order and update running sums and flags, and end() turns these into the bitrate
 * mode, the channel mode and the durations. The order matters, since a few flags carry meaning
 * from one event to the next, such as whether only ID3v2 tags have come so far. The file size is
 * read but not written here, so it must stand in the StreamInfo before end() is called.
 */
#include "analysis/walk/StreamSummary.h"

#include <algorithm>
#include <cmath>

namespace mpeg {

void StreamSummary::range(const WalkRange& range) {
    // Updated before the switch, so that an ID3v2 tag still counts as leading itself, while a
    // range of another kind ends the run for good.
    leadingTags_ = leadingTags_ && range.kind == RangeKind::Id3v2;
    switch (range.kind) {
    case RangeKind::Id3v2:
    case RangeKind::Id3v1:
    case RangeKind::Ape:
    case RangeKind::Lyrics3:
        // Of the ID3v2 tags at the start only the first are listed: a file may hold millions.
        if (!leadingTags_ || info_.id3v2Count < MaxListedLeadingTags)
            info_.tags.push_back({range.name, range.offset, range.length});
        // Counts the unlisted tags too, so the count can exceed the entries in the list.
        if (range.kind == RangeKind::Id3v2)
            ++info_.id3v2Count;
        break;
    case RangeKind::Junk:
    case RangeKind::Padding:
        // Junk between frames, or in a file without a frame, matches neither branch and adds to
        // neither total.
        if (range.place == JunkPlace::BeforeFirstFrame) {
            info_.skippedBeforeFirstFrame += range.length;
            info_.leadingPadding = range.kind == RangeKind::Padding;
        } else if (range.place == JunkPlace::AfterLastFrame) {
            const bool zeros = range.kind == RangeKind::Padding;
            // A total of 0 marks the first trailing range, so the flag and the offset are set
            // before the length is added. 100 zeros and then 20 bytes of junk give a total of 120,
            // the offset of the zeros, and no padding.
            info_.trailingPadding = (info_.trailingJunk == 0 || info_.trailingPadding) && zeros;
            if (info_.trailingJunk == 0)
                info_.trailingJunkOffset = range.offset;
            info_.trailingJunk += range.length;
            // The walker tells of a loss's ranges before the loss itself, so this flag reaches the
            // syncLoss() call it belongs to.
            lossRunsToEnd_ = true;
        }
        break;
    case RangeKind::OtherStream:
        info_.streamChanges.add(range.offset);
        break;
    case RangeKind::TruncatedFrame:
        info_.truncatedFrameOffset = range.offset;
        break;
    case RangeKind::InfoFrame:
    case RangeKind::Audio:
    case RangeKind::Riff:
    case RangeKind::OtherFormat:
        break;
    }
}

void StreamSummary::frame(const WalkedFrame& frame) {
    leadingTags_ = false;
    if (!info_.firstFrameOffset) {
        info_.firstFrameOffset = frame.offset;
        info_.firstFrame = frame.shape;
        firstLength_ = frame.length;
    }
    info_.framesEnd = frame.offset + frame.length;
    // An info frame counts as the first frame and moves the end of the frames, but stays out of
    // the frame count, the bitrates, the modes and the CRCs.
    if (frame.info) {
        if (frame.tags != nullptr) {
            info_.info = frame.tags->info;
            info_.encoder = frame.tags->encoder;
        }
        return;
    }
    if (++info_.frames == 1) {
        firstAudioMode_ = frame.shape.mode;
        info_.firstAudioFrameOffset = frame.offset;
    }
    ++info_.modeFrames[static_cast<std::size_t>(frame.shape.mode)];
    const int bitrate = frameBitrate(frame.shape, frame.length);
    bitrateSum_ += bitrate;
    // The first audio frame seeds the minimum, which therefore does not depend on the field's
    // starting value.
    info_.minBitrate = info_.frames == 1 ? bitrate : std::min(info_.minBitrate, bitrate);
    info_.maxBitrate = std::max(info_.maxBitrate, bitrate);
    if (firstBitrateIndex_ < 0)
        firstBitrateIndex_ = frame.shape.bitrateIndex;
    else if (frame.shape.bitrateIndex != firstBitrateIndex_)
        mixedBitrates_ = true;
    if (frame.crc != CrcState::None) {
        ++info_.crc.checked;
        if (frame.crc == CrcState::Failed) {
            ++info_.crc.failed;
            if (!info_.firstCrcFailure)
                info_.firstCrcFailure = frame.offset;
        }
    }
}

void StreamSummary::syncLoss(const SyncLoss& loss) {
    if (info_.syncLossCount++ < MaxListedSyncLosses)
        info_.syncLosses.push_back(loss);
    // The count goes up only when both tests before it pass: a change of stream, or junk running
    // to the end, is listed as a loss but is no chain break.
    if (!loss.streamChange && !lossRunsToEnd_ && info_.chainBreaks.count++ == 0) {
        info_.chainBreaks.first = loss.offset;
        info_.firstBreakSkipped = loss.skipped;
    }
    lossRunsToEnd_ = false;
}

void StreamSummary::end(std::int64_t audioEnd) {
    info_.audioEnd = audioEnd;
    finish();
}

void StreamSummary::finish() {
    if (!info_.firstFrameOffset)
        return;
    const FrameShape& stream = info_.firstFrame;
    // The first frame's index speaks for the whole stream, as the walker accepts no mix of free
    // format and table bitrates.
    info_.bitrateMode = stream.bitrateIndex == 0 ? BitrateMode::FreeFormat
                        : mixedBitrates_         ? BitrateMode::Vbr
                                                 : BitrateMode::Cbr;
    info_.mode = streamMode();
    info_.samples = info_.frames * stream.samplesPerFrame;
    const auto seconds = [&stream](std::int64_t samples) {
        return static_cast<double>(samples) / static_cast<double>(stream.samplingRate);
    };
    Durations& durations = info_.durations;
    if (info_.info && info_.info->frames)
        durations.infoTag = seconds(static_cast<std::int64_t>(*info_.info->frames) * stream.samplesPerFrame);
    // A stream cut shorter than the encoder's delay and padding has nothing left to play.
    if (info_.encoder)
        durations.gapless = seconds(std::max<std::int64_t>(
            info_.samples - info_.encoder->encoderDelay - info_.encoder->encoderPadding, 0));
    // What a player shows that reads the first header and the file's size: the bytes from the first
    // frame on at the first frame's bitrate.
    const int firstBitrate = frameBitrate(stream, firstLength_);
    // Bytes times 8 over bits per second: 4,000,000 bytes at 128 kbit/s give 250 seconds.
    if (info_.fileSize > 0 && firstBitrate > 0)
        durations.sizeEstimate =
            static_cast<double>(info_.fileSize - *info_.firstFrameOffset) * 8.0 / (firstBitrate * 1000.0);
    // With an info frame alone, the mean below would divide by zero; the estimates above are
    // already set.
    if (info_.frames == 0)
        return;
    durations.frames = seconds(info_.samples);
    // The mean of the frames' bitrates, not bytes over time: a short stream of padded frames
    // would come out above its highest bitrate, of unpadded ones below its lowest.
    info_.averageBitrate =
        static_cast<int>(std::lround(static_cast<double>(bitrateSum_) / static_cast<double>(info_.frames)));
}

// The mode of most audio frames; among modes as frequent, the first audio frame's.
ChannelMode StreamSummary::streamMode() const {
    if (info_.frames == 0)
        return info_.firstFrame.mode;
    ChannelMode mode = firstAudioMode_;
    // The strict comparison lets the first audio frame's mode win a tie for the most frames; if it
    // is not among the tied, the lowest index wins.
    for (std::size_t other = 0; other < info_.modeFrames.size(); ++other)
        if (info_.modeFrames[other] > info_.modeFrames[static_cast<std::size_t>(mode)])
            mode = static_cast<ChannelMode>(other);
    return mode;
}

} // namespace mpeg
