#include "analysis/repair/InfoFrameRewrite.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/checksum/Crc16Arc.h"
#include "analysis/repair/RepairCode.h"
#include "analysis/repair/RepairWords.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/tags/InfoFrameWriter.h"

#include <algorithm>
#include <span>

namespace mpeg {

namespace {

// The LAME extension's fields and the Xing counts where InfoFrame.h sets them down for reading too:
// delay and padding are 12 bits each in the three bytes at lame::DelayAt.
constexpr std::size_t DelayPaddingAt = lame::DelayAt, MusicLengthAt = lame::MusicLengthAt,
                      MusicCrcAt = lame::MusicCrcAt, TagCrcAt = lame::TagCrcAt;
using xing::CountSize, xing::TocSize;
constexpr int MaxField = (1 << 12) - 1;

// How the audio frames that the encoder counted compare with those the copy keeps.
struct FrameBalance {
    std::int64_t counted = 0;   // the encoder's audio frames
    std::int64_t lost = 0;      // counted frames that are not in the copy
    std::int64_t lostFirst = 0; // of them, those lost at the start; the others at the end
    std::int64_t added = 0;     // frames after the counted ones
};

FrameBalance balanceOf(const InfoTag& tag, bool vbri, std::int64_t kept, const OriginalAudio& original) {
    FrameBalance balance;
    if (tag.frames) {
        balance.counted = static_cast<std::int64_t>(*tag.frames) - (vbri ? 1 : 0);
        // A Xing frame that counts itself (iTunes writes them so) has lost nothing.
        if (!vbri && balance.counted == kept + 1 && !original.cutFrameDropped)
            balance.counted = kept;
    } else {
        balance.counted = kept + (original.cutFrameDropped ? 1 : 0);
    }
    balance.lost = std::max<std::int64_t>(0, balance.counted - kept);
    balance.added = std::max<std::int64_t>(0, kept - balance.counted);
    // A cut frame was the last; the others went at the start where the stream starts in the
    // middle, else at the end, where a cut at a frame boundary leaves the file.
    if (original.startsMidStream)
        balance.lostFirst = std::max<std::int64_t>(0, balance.lost - (original.cutFrameDropped ? 1 : 0));
    return balance;
}

class Rewriter {
public:
    Rewriter(const RepairSurvey::InfoFrame& frame, const RepairedStream& stream,
             const OriginalAudio& original)
        : frame_(frame)
        , tag_(*frame.tags.info)
        , layout_(frame.tags.layout)
        , stream_(stream)
        , original_(original)
        , bytes_(frame.bytes)
        , balance_(balanceOf(tag_, layout_.vbri, stream.frames, original)) {}

    InfoFrameRewrite rewrite();

private:
    void counts();
    void seekTable();
    void lameTag(const EncoderTag& encoder, std::size_t lame);
    void delayAndPadding(const EncoderTag& encoder, std::size_t lame);
    void musicCrc(const EncoderTag& encoder, std::size_t lame);
    void restoredTagCrc(std::size_t crcAt);
    std::uint32_t streamBytes() const { return static_cast<std::uint32_t>(stream_.bytes()); }

    const RepairSurvey::InfoFrame& frame_;
    const InfoTag& tag_;
    const InfoFrameLayout& layout_;
    const RepairedStream& stream_;
    const OriginalAudio& original_;
    std::vector<std::uint8_t> bytes_;
    FrameBalance balance_;
    std::vector<Sentence> changed_;
    InfoFrameRewrite result_;
};

// The counts: a VBRI frame's as its own convention has it (the frames kept and itself), which a
// count of the frames alone is let pass too; a Xing frame's of the audio frames.
void Rewriter::counts() {
    const std::int64_t kept = stream_.frames;
    const auto wanted = static_cast<std::uint32_t>(kept + (layout_.vbri ? 1 : 0));
    if (tag_.frames && layout_.framesAt && *tag_.frames != wanted &&
        !(layout_.vbri && *tag_.frames == kept)) {
        putBigEndian(bytes_, *layout_.framesAt, wanted, CountSize);
        result_.tag->frames = wanted;
        changed_.push_back(
            Sentence(repairwords::FrameCount).number("from", *tag_.frames).number("to", wanted));
    }
    if (tag_.bytes && layout_.bytesAt && *tag_.bytes != streamBytes()) {
        putBigEndian(bytes_, *layout_.bytesAt, streamBytes(), CountSize);
        result_.tag->bytes = streamBytes();
        changed_.push_back(
            Sentence(repairwords::ByteCount).number("from", *tag_.bytes).number("to", streamBytes()));
    }
}

void Rewriter::seekTable() {
    if (!layout_.tocAt || *layout_.tocAt + TocSize > bytes_.size() ||
        stream_.agrees(std::span(bytes_).subspan(*layout_.tocAt, TocSize)))
        return;
    const SeekTable toc = stream_.seekTable();
    std::copy(toc.begin(), toc.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(*layout_.tocAt));
    changed_.emplace_back(repairwords::SeekTable);
}

// The delay and the padding that gapless players cut from the start and the end, of the frames
// that are there.
void Rewriter::delayAndPadding(const EncoderTag& encoder, std::size_t lame) {
    const int samples = frame_.shape.samplesPerFrame;
    const auto less = [](int value, std::int64_t by) {
        return static_cast<int>(std::max<std::int64_t>(0, value - by));
    };
    const int delay = less(encoder.encoderDelay, balance_.lostFirst * samples);
    const int padding =
        balance_.added > 0 ? 0 : less(encoder.encoderPadding, (balance_.lost - balance_.lostFirst) * samples);
    if ((delay == encoder.encoderDelay && padding == encoder.encoderPadding) ||
        encoder.encoderDelay > MaxField || encoder.encoderPadding > MaxField ||
        lame + DelayPaddingAt + lame::DelaySize > bytes_.size())
        return;
    std::uint8_t* field = bytes_.data() + lame + DelayPaddingAt;
    field[0] = static_cast<std::uint8_t>(delay >> 4);
    field[1] = static_cast<std::uint8_t>((delay & 0x0F) << 4 | padding >> 8);
    field[2] = static_cast<std::uint8_t>(padding & 0xFF);
    if (delay != encoder.encoderDelay)
        changed_.push_back(
            Sentence(repairwords::DelayLost).number("from", encoder.encoderDelay).number("to", delay));
    if (padding != encoder.encoderPadding)
        changed_.push_back(
            Sentence(balance_.added > 0 ? repairwords::PaddingInside : repairwords::PaddingLost)
                .number("from", encoder.encoderPadding)
                .number("to", padding));
}

void Rewriter::musicCrc(const EncoderTag& encoder, std::size_t lame) {
    if (!original_.musicCrc || *original_.musicCrc == encoder.musicCrc)
        return;
    const std::int64_t counted = balance_.counted;
    if (balance_.lost > 0) {
        putBigEndian(bytes_, lame + MusicCrcAt, *original_.musicCrc, 2);
        changed_.push_back(
            Sentence(repairwords::MusicCrcLost).number("lost", balance_.lost).number("counted", counted));
        result_.musicCrcRetaken = true;
    } else if (balance_.added > 0 && original_.countedCrc == encoder.musicCrc) {
        putBigEndian(bytes_, lame + MusicCrcAt, *original_.musicCrc, 2);
        changed_.push_back(Sentence(repairwords::MusicCrcConcatenated)
                               .number("counted", counted)
                               .number("added", balance_.added));
        result_.musicCrcRetaken = true;
    } else {
        result_.musicCrcKept = Sentence(repairwords::MusicCrcTells).number("counted", counted);
    }
}

// A tag whose CRC failed keeps it. Where the counts were all that broke it, the CRC holds again
// over the counts rewritten: the tag is the encoder's once more, and so is what its music CRC says.
void Rewriter::restoredTagCrc(std::size_t crcAt) {
    if (changed_.empty() || crcAt + 2 > bytes_.size())
        return;
    const auto stored = static_cast<std::uint16_t>(bytes_[crcAt] << 8 | bytes_[crcAt + 1]);
    result_.tagCrcRestored =
        stored == crc16Arc(std::span(bytes_).first(crcAt)) || stored == ffmpegLameTagCrc(bytes_, crcAt);
    result_.musicCrcRevealed =
        result_.tagCrcRestored && original_.musicCrc && *original_.musicCrc != frame_.tags.encoder->musicCrc;
}

void Rewriter::lameTag(const EncoderTag& encoder, std::size_t lame) {
    if (encoder.musicLength != 0 && encoder.musicLength != streamBytes()) {
        putBigEndian(bytes_, lame + MusicLengthAt, streamBytes(), CountSize);
        changed_.emplace_back(repairwords::MusicLength);
    }
    const std::size_t crcAt = lame + TagCrcAt;
    if (!encoder.tagCrcOk) {
        restoredTagCrc(crcAt);
        return;
    }
    delayAndPadding(encoder, lame);
    musicCrc(encoder, lame);
    if (changed_.empty())
        return;
    const std::uint16_t crc =
        layout_.ffmpegTagCrc ? ffmpegLameTagCrc(bytes_, crcAt) : crc16Arc(std::span(bytes_).first(crcAt));
    putBigEndian(bytes_, crcAt, crc, 2);
    changed_.emplace_back(repairwords::LameTagCrc);
}

InfoFrameRewrite Rewriter::rewrite() {
    result_.tag = tag_;
    counts();
    seekTable();
    if (frame_.tags.encoder && layout_.lameAt)
        lameTag(*frame_.tags.encoder, *layout_.lameAt);
    if (changed_.empty())
        return std::move(result_);
    Sentence reason(repairCodeRow(RepairCode::RewriteInfoFrame).reason);
    reason.text("type", tag_.type)
        .number("frames", stream_.frames)
        .number("bytes", streamBytes())
        .list("changed", std::move(changed_));
    if (result_.tagCrcRestored)
        reason.text("restored", {});
    result_.bytes = std::move(bytes_);
    result_.reason = std::move(reason);
    return std::move(result_);
}

} // namespace

InfoFrameRewrite rewriteInfoFrame(const RepairSurvey::InfoFrame& frame, const RepairedStream& stream,
                                  const OriginalAudio& original) {
    if (!frame.tags.info)
        return {};
    return Rewriter(frame, stream, original).rewrite();
}

} // namespace mpeg
