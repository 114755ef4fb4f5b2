#include "analysis/repair/RepairPlan.h"

#include "analysis/checksum/Crc16Arc.h"
#include "analysis/repair/RepairSurvey.h"
#include "analysis/tags/FileFormat.h"
#include "analysis/tags/Id3v2Tag.h"
#include "analysis/tags/InfoFrame.h"
#include "analysis/tags/InfoFrameWriter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

namespace mpeg {

namespace {

constexpr std::array<std::string_view, 7> Codes{
    "drop-leading-junk",  "drop-junk",      "drop-truncated-frame", "drop-trailing-junk",
    "rewrite-info-frame", "add-info-frame", "unwrap-riff",
};

// Where the fields of the LAME extension stand, from its first byte (InfoFrame.cpp reads them).
constexpr std::size_t MusicLengthAt = 28, MusicCrcAt = 32, TagCrcAt = 34;
constexpr std::size_t CountSize = 4, TocSize = 100;

// The signatures of tags that a range of junk may hold: a tag is never dropped, whatever stands
// around it.
constexpr std::string_view ApeSignature = "APETAGEX", Lyrics3Signature = "LYRICSBEGIN",
                           Id3v1Signature = "TAG";
constexpr std::int64_t Id3v1Size = 128;
constexpr std::size_t ScanPiece = std::size_t{64} << 10;

bool matchesAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return at + text.size() <= bytes.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The repaired stream as the copy will hold it: where its first frame begins, where its audio
// frames stand, and from that its byte count and its seek table.
struct RepairedStream {
    std::int64_t frames = 0;
    std::int64_t start = 0;      // the info frame's first byte, or the first audio frame's
    std::int64_t audioStart = 0; // the first audio frame's first byte
    std::int64_t framesEnd = 0;  // the last audio frame's end
    // Where marked frames begin in the copy (RepairSurvey::frameMarks), by frame number, in order.
    std::vector<RepairSurvey::FrameMark> marks;

    std::int64_t bytes() const { return framesEnd - start; }
    std::int64_t audioBytes() const { return framesEnd - audioStart; }

    // How far the seek table allows an entry to stray from the frame its percent falls on, in
    // frames: encoders sample the stream (LAME keeps a position every few frames, FFmpeg too) and
    // round, which puts an entry a frame or two and a fraction of a percent off.
    std::int64_t slack() const { return 2 + frames / 64; }

    // The frame that percent `i` of the playing time falls on.
    std::int64_t frameAtPercent(int i) const { return static_cast<std::int64_t>(i) * frames / 100; }

    // Where frame k begins in the copy (the end of the last for k = frames): at its mark, or
    // between the marks around it in proportion. Marks are at most a tenth of a percent of the
    // frames apart, and within that the frames of a stream are near enough of a length.
    std::int64_t startOf(std::int64_t k) const {
        if (k >= frames || marks.empty())
            return framesEnd;
        const auto after =
            std::upper_bound(marks.begin(), marks.end(), k,
                             [](std::int64_t key, const auto& mark) { return key < mark.frame; });
        const RepairSurvey::FrameMark& before = *std::prev(after);
        const RepairSurvey::FrameMark next =
            after != marks.end() ? *after : RepairSurvey::FrameMark{frames, framesEnd};
        return before.offset +
               (next.offset - before.offset) * (k - before.frame) / (next.frame - before.frame);
    }

    // The seek table's entry for the end of frame k, as LAME and FFmpeg take it: the audio bytes
    // up to there in 256ths of all of them, at most 255.
    int entryAt(std::int64_t k) const {
        if (k < 0 || audioBytes() <= 0)
            return 0;
        const std::int64_t at = startOf(std::min(k, frames - 1) + 1) - audioStart;
        return static_cast<int>(std::min<std::int64_t>(255, at * 256 / audioBytes()));
    }

    SeekTable seekTable() const {
        SeekTable toc{};
        for (int i = 1; i < static_cast<int>(toc.size()); ++i)
            toc[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(entryAt(frameAtPercent(i)));
        return toc;
    }

    // Whether a stored seek table points where this stream's frames are, within slack().
    bool agrees(std::span<const std::uint8_t> toc) const {
        for (std::size_t i = 0; i < toc.size(); ++i) {
            const std::int64_t k = frameAtPercent(static_cast<int>(i));
            const int low = k - slack() - 1 < 0 ? 0 : entryAt(k - slack() - 1);
            const int high = entryAt(k + slack());
            if (toc[i] + 1 < low || toc[i] > high + 1 || (i > 0 && toc[i] < toc[i - 1]))
                return false;
        }
        return true;
    }
};

class Planner {
public:
    Planner(const StreamInfo& info, const StreamCheck& check, const FileMap& map, const RepairSurvey& survey,
            const ReadAt& readAt)
        : info_(info)
        , check_(check)
        , ranges_(map.ranges())
        , omitted_(map.omitted())
        , survey_(survey)
        , readAt_(readAt)
        , keep_(ranges_.size(), true) {}

    RepairPlan plan();

private:
    std::optional<std::string> refusal() const;
    void decideRanges();
    void decideJunk(std::size_t index);
    void decideTruncatedFrame(std::size_t index);
    void decideRiff();
    std::optional<std::int64_t> tagInside(const MapRange& range) const;
    std::vector<std::uint8_t> read(std::int64_t offset, std::int64_t length) const;
    bool layOut();
    void decideInfoFrame();
    void decideAddedInfoFrame();
    void judgeFindings();
    void buildPieces();
    void act(std::string_view code, std::int64_t offset, std::int64_t length, std::string reason);
    void leave(const Finding& finding, std::string reason);

    const StreamInfo& info_;
    const StreamCheck& check_;
    const std::vector<MapRange>& ranges_;
    std::int64_t omitted_;
    const RepairSurvey& survey_;
    const ReadAt& readAt_;
    std::vector<bool> keep_;
    RepairPlan plan_;

    // Why a kind of junk stays, where some of it does.
    std::optional<std::string> leadingKept_, breakKept_, trailingKept_;
    bool truncatedDropped_ = false;
    std::optional<std::string> truncatedKept_;
    // RIFF/WAVE: whether the chunks go, and the ID3v2 tag of the "id3 " chunk that moves to the front.
    bool unwrap_ = false;
    std::optional<std::string> riffKept_;
    std::optional<MapRange> riffTag_;
    // The info frame: its new bytes when rewritten; whether the music CRC was taken anew.
    std::optional<std::vector<std::uint8_t>> infoBytes_;
    bool musicCrcRetaken_ = false;
    bool tagCrcRestored_ = false;   // the rewrite makes a failing LAME tag CRC hold again
    bool musicCrcRevealed_ = false; // and its music CRC, which then counts, fails
    std::optional<std::string> musicCrcKept_;
    // The info frame made for a VBR stream without one, and where it goes (before range `addAt`).
    std::vector<std::uint8_t> addedInfo_;
    std::size_t addAt_ = 0;
    RepairedStream stream_;
};

void Planner::act(std::string_view code, std::int64_t offset, std::int64_t length, std::string reason) {
    plan_.actions.push_back({code, offset, length, std::move(reason)});
}

void Planner::leave(const Finding& finding, std::string reason) {
    plan_.notRepaired.push_back({finding.code, finding.offset, finding.count, std::move(reason)});
    if (finding.severity != Severity::Info)
        plan_.remaining.push_back(finding.code);
}

// Why nothing of the file can be mended, when nothing can.
std::optional<std::string> Planner::refusal() const {
    if (info_.otherFormat)
        return "the file is " + *info_.otherFormat + ", not MPEG audio";
    if (info_.frames == 0)
        return std::string("the file holds no audio frame to keep");
    if (omitted_ > 0)
        return "the file breaks its chain of frames too often to be mended: " + std::to_string(omitted_) +
               " ranges beyond the " + std::to_string(ranges_.size()) + " that a repair maps";
    if (survey_.audioFrames() != info_.frames)
        return std::string("the walk's frames and its summary disagree");
    return std::nullopt;
}

std::vector<std::uint8_t> Planner::read(std::int64_t offset, std::int64_t length) const {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    bytes.resize(readAt_(offset, bytes.data(), bytes.size()));
    return bytes;
}

// The offset of a tag that a range of junk holds, when it holds one: an ID3v2 header, an APE or
// Lyrics3 tag's signature, or an ID3v1 tag that ends the range.
std::optional<std::int64_t> Planner::tagInside(const MapRange& range) const {
    const std::int64_t end = range.offset + range.length;
    if (range.length >= Id3v1Size) {
        const std::vector<std::uint8_t> last = read(end - Id3v1Size, Id3v1Size);
        if (matchesAt(last, 0, Id3v1Signature))
            return end - Id3v1Size;
    }
    // Pieces overlap by the longest signature less one byte, so that none is cut in two.
    constexpr std::size_t Overlap = Id3v2HeaderSize - 1;
    for (std::int64_t at = range.offset; at < end;) {
        const std::int64_t length = std::min<std::int64_t>(static_cast<std::int64_t>(ScanPiece), end - at);
        const std::vector<std::uint8_t> piece = read(at, length);
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const std::span<const std::uint8_t> rest(piece.data() + i, piece.size() - i);
            if ((piece[i] == 'I' && parseId3v2Header(rest)) || matchesAt(piece, i, ApeSignature) ||
                matchesAt(piece, i, Lyrics3Signature))
                return at + static_cast<std::int64_t>(i);
        }
        if (static_cast<std::int64_t>(piece.size()) < length || at + length >= end)
            break;
        at += length - static_cast<std::int64_t>(Overlap);
    }
    return std::nullopt;
}

void Planner::decideJunk(std::size_t index) {
    const MapRange& range = ranges_[index];
    const bool padding = range.kind == RangeKind::Padding;
    const std::string what =
        bytesText(range.length) + (padding ? " of zeros" : "") + " that are neither tag nor frame";
    if (const auto tag = tagInside(range)) {
        keep_[index] = true;
        const std::string kept = "the bytes at " + std::to_string(range.offset) + " hold a tag at " +
                                 std::to_string(*tag) + ", and a tag is never dropped";
        (range.place == JunkPlace::BeforeFirstFrame ? leadingKept_
         : range.place == JunkPlace::AfterLastFrame ? trailingKept_
                                                    : breakKept_) = kept;
        return;
    }
    // Junk beside another stream's frames stays with them: without it, the other stream would
    // follow the stream's frames directly, which a decoder takes for a change of stream, not for
    // junk it skips, and the bit reservoir with it.
    const auto otherStreamAt = [this](std::size_t i) {
        return i < ranges_.size() && ranges_[i].kind == RangeKind::OtherStream;
    };
    const JunkPlace place = range.place;
    if (place != JunkPlace::BeforeFirstFrame && (otherStreamAt(index - 1) || otherStreamAt(index + 1))) {
        (place == JunkPlace::AfterLastFrame ? trailingKept_ : breakKept_) =
            "the bytes at " + std::to_string(range.offset) +
            " lie beside frames of another stream, which stay";
        return;
    }
    switch (place) {
    case JunkPlace::BeforeFirstFrame:
        if (padding)
            return; // zeros after a tag are its padding
        keep_[index] = false;
        act("drop-leading-junk", range.offset, range.length, what + " before the first frame");
        return;
    case JunkPlace::BetweenFrames: {
        const auto& cuts = survey_.cutLosses();
        if (std::binary_search(cuts.begin(), cuts.end(), range.offset)) {
            breakKept_ = "the frame before " + std::to_string(range.offset) +
                         " is cut short (a frame of the stream begins inside it): dropping the bytes "
                         "would join the frames, but not bring back what the cut took";
            return;
        }
        keep_[index] = false;
        act("drop-junk", range.offset, range.length, what + " where the chain of frames broke");
        return;
    }
    case JunkPlace::AfterLastFrame:
        // Zeros after the last frame: no finding.
        if (padding && info_.trailingPadding)
            return;
        keep_[index] = false;
        act("drop-trailing-junk", range.offset, range.length, what + " after the last frame");
        return;
    case JunkPlace::NoFrame:
        return;
    }
}

// The frame cut short at the end goes, unless the frames before it would not stand without it:
// a chain of frames that the walk found after a sync loss is confirmed by the frames that follow
// its first, and a short one at the end of the audio by the cut frame too (StreamWalker).
void Planner::decideTruncatedFrame(std::size_t index) {
    constexpr std::int64_t StandingAlone = 4;
    const MapRange& range = ranges_[index];
    const MapRange* run =
        index > 0 && ranges_[index - 1].kind == RangeKind::Audio ? &ranges_[index - 1] : nullptr;
    const bool firstRun =
        run != nullptr &&
        std::none_of(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(index - 1),
                     [](const MapRange& r) { return r.kind == RangeKind::Audio; });
    if (run == nullptr || (run->frames < StandingAlone && !firstRun)) {
        truncatedKept_ = "the " + std::to_string(run != nullptr ? run->frames : 0) +
                         " frames before it follow a sync loss, and the walk confirms them by the cut frame";
        return;
    }
    keep_[index] = false;
    truncatedDropped_ = true;
    act("drop-truncated-frame", range.offset, range.length,
        "the last frame, cut short: " + bytesText(range.length) + " of it are there");
}

void Planner::decideRanges() {
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const MapRange& range = ranges_[i];
        if (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding) {
            decideJunk(i);
        } else if (range.kind == RangeKind::TruncatedFrame) {
            decideTruncatedFrame(i);
        }
    }
}

// A RIFF/WAVE file becomes the bare stream of its data chunk when it holds nothing else that a
// bare stream would lose: its chunks are "fmt ", "fact", "data" and at most one "id3 " chunk,
// whose ID3v2 tag goes before the stream.
void Planner::decideRiff() {
    if (!info_.riffData)
        return;
    const auto first = std::find_if(ranges_.begin(), ranges_.end(),
                                    [](const MapRange& range) { return range.kind == RangeKind::Riff; });
    if (first == ranges_.end())
        return;
    const std::vector<RiffChunk> chunks = riffChunks(readAt_, info_.fileSize, first->offset);
    std::optional<RiffChunk> id3;
    for (const RiffChunk& chunk : chunks) {
        if (chunk.id == "fmt " || chunk.id == "fact" || chunk.id == "data")
            continue;
        if ((chunk.id == "id3 " || chunk.id == "ID3 ") && !id3) {
            id3 = chunk;
            continue;
        }
        riffKept_ = "the RIFF/WAVE file holds a \"" + chunk.id + "\" chunk at " +
                    std::to_string(chunk.offset) + ", which a bare stream cannot keep";
        return;
    }
    if (id3) {
        constexpr std::int64_t ChunkHeaderSize = 8;
        const std::int64_t body = id3->offset + ChunkHeaderSize;
        const std::vector<std::uint8_t> head = read(body, static_cast<std::int64_t>(Id3v2HeaderSize));
        const auto header = parseId3v2Header(head);
        if (!header || header->totalSize > id3->size) {
            riffKept_ = "the \"" + id3->id + "\" chunk at " + std::to_string(id3->offset) +
                        " holds no whole ID3v2 tag";
            return;
        }
        if (info_.id3v2Count > 0) {
            riffKept_ =
                "the file has an ID3v2 tag already; the \"" + id3->id + "\" chunk's would be a second";
            return;
        }
        riffTag_ = MapRange{RangeKind::Id3v2, body, header->totalSize, 0, header->type()};
    }
    unwrap_ = true;
    for (std::size_t i = 0; i < ranges_.size(); ++i)
        if (ranges_[i].kind == RangeKind::Riff)
            keep_[i] = false;
    act("unwrap-riff", first->offset, info_.riffData.value_or(0) - first->offset,
        "MPEG audio in a RIFF/WAVE file becomes a bare stream" +
            (riffTag_ ? ", the ID3v2 tag of its \"id3 \" chunk at " + std::to_string(riffTag_->offset) +
                            " in front"
                      : std::string()));
}

// Places every kept range in the copy: where the stream begins there, where the marked frames
// begin. False when the map and the frames the walk handed on do not fit together.
bool Planner::layOut() {
    const auto& marks = survey_.frameMarks();
    stream_.frames = survey_.audioFrames();
    auto mark = marks.begin();
    std::int64_t at = riffTag_ ? riffTag_->length : 0;
    std::int64_t frames = 0;
    std::optional<std::int64_t> start;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const MapRange& range = ranges_[i];
        if (!addedInfo_.empty() && i == addAt_) {
            start = at;
            at += static_cast<std::int64_t>(addedInfo_.size());
        }
        if (!keep_[i])
            continue;
        if (range.kind == RangeKind::InfoFrame && !start)
            start = at;
        if (range.kind != RangeKind::Audio) {
            at += range.length;
            continue;
        }
        if (frames == 0)
            stream_.audioStart = at;
        if (!start)
            start = at;
        const std::int64_t end = range.offset + range.length;
        for (; mark != marks.end() && mark->offset < end; ++mark) {
            if (mark->offset < range.offset || mark->frame < frames || mark->frame >= frames + range.frames)
                return false;
            stream_.marks.push_back({mark->frame, at + (mark->offset - range.offset)});
        }
        frames += range.frames;
        if (!plan_.audio.empty() && plan_.audio.back().offset + plan_.audio.back().length == at) {
            plan_.audio.back().length += range.length;
            plan_.audio.back().frames += range.frames;
        } else {
            plan_.audio.push_back({RangeKind::Audio, at, range.length, range.frames, {}});
        }
        at += range.length;
        stream_.framesEnd = at;
    }
    stream_.start = start.value_or(0);
    return frames == stream_.frames && mark == marks.end() && !marks.empty() && marks.front().frame == 0;
}

// The info frame's counts, seek table and LAME music length are rewritten where they disagree
// with the repaired stream; the LAME tag's CRC is taken anew over what changed. Its music CRC is
// taken anew only where frames were lost, which leaves nothing to compare it with: where the frames
// are all there and it fails, the audio bytes changed, and it stays to say so.
void Planner::decideInfoFrame() {
    const auto& survey = survey_.infoFrame();
    if (!survey || !survey->tags.info)
        return;
    const InfoTag& tag = *survey->tags.info;
    const InfoFrameLayout& layout = survey->tags.layout;
    std::vector<std::uint8_t> bytes = survey->bytes;
    std::vector<std::string> changed;
    const auto frames = static_cast<std::uint32_t>(stream_.frames);
    const auto streamBytes = static_cast<std::uint32_t>(stream_.bytes());
    if (tag.frames && layout.framesAt && *tag.frames != frames) {
        putBigEndian(bytes, *layout.framesAt, frames, CountSize);
        changed.push_back("frame count " + std::to_string(*tag.frames) + " to " + std::to_string(frames));
    }
    if (tag.bytes && layout.bytesAt && *tag.bytes != streamBytes) {
        putBigEndian(bytes, *layout.bytesAt, streamBytes, CountSize);
        changed.push_back("byte count " + std::to_string(*tag.bytes) + " to " + std::to_string(streamBytes));
    }
    if (layout.tocAt && *layout.tocAt + TocSize <= bytes.size() &&
        !stream_.agrees(std::span(bytes).subspan(*layout.tocAt, TocSize))) {
        const SeekTable toc = stream_.seekTable();
        std::copy(toc.begin(), toc.end(), bytes.begin() + static_cast<std::ptrdiff_t>(*layout.tocAt));
        changed.emplace_back("seek table");
    }
    const std::optional<EncoderTag>& encoder = survey->tags.encoder;
    if (encoder && layout.lameAt) {
        const std::size_t lame = *layout.lameAt;
        if (encoder->musicLength != 0 && encoder->musicLength != streamBytes) {
            putBigEndian(bytes, lame + MusicLengthAt, streamBytes, CountSize);
            changed.emplace_back("music length");
        }
        const bool musicCrcFails = info_.musicCrc && *info_.musicCrc != encoder->musicCrc;
        const std::size_t crcAt = lame + TagCrcAt;
        if (encoder->tagCrcOk) {
            const bool framesLost = truncatedDropped_ || (tag.frames && *tag.frames > frames + 1);
            if (musicCrcFails && framesLost && !changed.empty()) {
                putBigEndian(bytes, lame + MusicCrcAt, *info_.musicCrc, 2);
                changed.emplace_back("music CRC (frames were lost)");
                musicCrcRetaken_ = true;
            } else if (musicCrcFails) {
                musicCrcKept_ = "every frame the encoder counted is there, so the audio bytes changed: the "
                                "music CRC stays to say so";
            }
            if (!changed.empty()) {
                const std::uint16_t crc = layout.ffmpegTagCrc ? ffmpegLameTagCrc(bytes, crcAt)
                                                              : crc16Arc(std::span(bytes).first(crcAt));
                putBigEndian(bytes, crcAt, crc, 2);
                changed.emplace_back("LAME tag CRC");
            }
        } else if (!changed.empty() && crcAt + 2 <= bytes.size()) {
            // A tag whose CRC failed keeps it. Where the counts were all that broke it, the CRC holds
            // again over the counts rewritten: the tag is the encoder's once more, and so is what
            // its music CRC says.
            const auto stored = static_cast<std::uint16_t>(bytes[crcAt] << 8 | bytes[crcAt + 1]);
            tagCrcRestored_ =
                stored == crc16Arc(std::span(bytes).first(crcAt)) || stored == ffmpegLameTagCrc(bytes, crcAt);
            if (tagCrcRestored_ && musicCrcFails)
                musicCrcRevealed_ = true;
        }
    }
    if (changed.empty())
        return;
    std::string reason = "the " + tag.type + " frame disagrees with the stream as repaired (" +
                         std::to_string(frames) + " audio frames, " + bytesText(streamBytes) + "): ";
    for (std::size_t i = 0; i < changed.size(); ++i)
        reason += (i == 0 ? "" : ", ") + changed[i];
    reason += " rewritten";
    if (tagCrcRestored_)
        reason += "; the LAME tag's CRC holds again";
    infoBytes_ = std::move(bytes);
    act("rewrite-info-frame", survey->offset, static_cast<std::int64_t>(survey->bytes.size()),
        std::move(reason));
}

// A VBR Layer III stream without an info frame gets one before its first audio frame.
void Planner::decideAddedInfoFrame() {
    if (info_.info || info_.bitrateMode != BitrateMode::Vbr || info_.firstFrame.layer != 3 ||
        !check_.find("vbr-without-info-frame"))
        return;
    const auto first = std::find_if(ranges_.begin(), ranges_.end(),
                                    [](const MapRange& range) { return range.kind == RangeKind::Audio; });
    if (first == ranges_.end())
        return;
    // Its length first, to place the frames after it; its counts once they are placed.
    addedInfo_ = makeXingFrame(survey_.firstAudioHeader(), info_.mode, 0, 0, {});
    if (addedInfo_.empty())
        return;
    addAt_ = static_cast<std::size_t>(first - ranges_.begin());
}

void Planner::judgeFindings() {
    for (const Finding& finding : check_.findings) {
        const std::string_view code = finding.code;
        if (code == "leading-junk") {
            if (leadingKept_)
                leave(finding, *leadingKept_);
        } else if (code == "sync-loss") {
            if (breakKept_)
                leave(finding, *breakKept_);
        } else if (code == "trailing-junk") {
            if (trailingKept_)
                leave(finding, *trailingKept_);
        } else if (code == "truncated-frame") {
            if (truncatedKept_)
                leave(finding, *truncatedKept_);
        } else if (code == "info-frame-counts-itself" || code == "info-frame-count-mismatch" ||
                   code == "info-bytes-mismatch") {
            // dropped, or the counts rewritten
        } else if (code == "music-crc-mismatch") {
            if (!musicCrcRetaken_)
                leave(finding, musicCrcKept_.value_or("the music CRC is kept as the encoder wrote it"));
        } else if (code == "vbr-without-info-frame") {
            if (addedInfo_.empty())
                leave(finding, info_.firstFrame.layer != 3
                                   ? "a Xing frame is for Layer III streams"
                                   : "no frame of the stream's kind holds a Xing tag");
        } else if (code == "riff-wrapped") {
            if (!unwrap_)
                leave(finding, riffKept_.value_or("the RIFF/WAVE file is kept as it is"));
        } else if (code == "crc-mismatch") {
            leave(finding,
                  "a frame whose CRC fails is kept as it is, its CRC too: it is the evidence of the damage");
        } else if (code == "reservoir-underflow") {
            leave(finding, "what the frames reach back into is not in the file: nothing can bring it back");
        } else if (code == "damaged-frame") {
            leave(finding, "a damaged frame is kept as it is: no byte of audio is changed");
        } else if (code == "stream-changes") {
            leave(finding,
                  "the frames of another stream are kept: which stream belongs is for a person to decide");
        } else if (code == "starts-mid-stream") {
            leave(finding, "the first frames are kept: what they reach back into is not in the file");
        } else if (code == "lame-tag-crc-mismatch") {
            if (!tagCrcRestored_)
                leave(finding,
                      "the LAME tag does not match its CRC, so its fields are not to be trusted: its CRC "
                      "is left as it is");
        } else if (code == "id3v2-size-past-end") {
            leave(finding, "the ID3v2 tag is kept as it is: a tag is never changed");
        } else if (finding.severity != Severity::Info) {
            leave(finding, "nothing a repair may do mends it");
        }
    }
    if (musicCrcRevealed_) {
        const Finding revealed{"music-crc-mismatch", Severity::Warning, info_.firstFrameOffset, 1, {}};
        leave(revealed, "the LAME tag's CRC holds again once its counts are rewritten, and its music CRC "
                        "then tells that the audio frames are not the bytes the encoder wrote");
    }
}

void Planner::buildPieces() {
    auto& pieces = plan_.pieces;
    const auto copy = [&pieces](std::int64_t offset, std::int64_t length) {
        if (length <= 0)
            return;
        if (!pieces.empty() && pieces.back().bytes.empty() &&
            pieces.back().offset + pieces.back().length == offset)
            pieces.back().length += length;
        else
            pieces.push_back({offset, length, {}});
    };
    const auto insert = [&pieces](std::vector<std::uint8_t> bytes) {
        const auto length = static_cast<std::int64_t>(bytes.size());
        pieces.push_back({0, length, std::move(bytes)});
    };
    if (riffTag_) {
        copy(riffTag_->offset, riffTag_->length);
        plan_.tags.push_back(*riffTag_);
    }
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const MapRange& range = ranges_[i];
        if (!addedInfo_.empty() && i == addAt_)
            insert(addedInfo_);
        if (!keep_[i])
            continue;
        if (isTag(range.kind))
            plan_.tags.push_back(range);
        if (range.kind == RangeKind::InfoFrame && infoBytes_)
            insert(*infoBytes_);
        else
            copy(range.offset, range.length);
    }
    for (const CopyPiece& piece : pieces)
        plan_.copySize += piece.length;
}

RepairPlan Planner::plan() {
    if (const auto refused = refusal()) {
        for (const Finding& finding : check_.findings)
            if (finding.severity != Severity::Info)
                leave(finding, *refused);
        return std::move(plan_);
    }
    decideRanges();
    decideRiff();
    decideAddedInfoFrame();
    if (!layOut()) {
        plan_ = {};
        for (const Finding& finding : check_.findings)
            if (finding.severity != Severity::Info)
                leave(finding, "the map of the file and its frames do not fit together");
        return std::move(plan_);
    }
    decideInfoFrame();
    if (!addedInfo_.empty()) {
        addedInfo_ =
            makeXingFrame(survey_.firstAudioHeader(), info_.mode, static_cast<std::uint32_t>(stream_.frames),
                          static_cast<std::uint32_t>(stream_.bytes()), stream_.seekTable());
        act("add-info-frame", ranges_[addAt_].offset, static_cast<std::int64_t>(addedInfo_.size()),
            "a VBR stream without an info frame gets a Xing frame before its first audio frame: " +
                std::to_string(stream_.frames) + " frames, " + bytesText(stream_.bytes()) + ", a seek table");
    }
    judgeFindings();
    std::stable_sort(plan_.actions.begin(), plan_.actions.end(),
                     [](const RepairAction& a, const RepairAction& b) { return a.offset < b.offset; });
    if (!plan_.actions.empty())
        buildPieces();
    return std::move(plan_);
}

} // namespace

std::span<const std::string_view> repairCodes() {
    return Codes;
}

RepairPlan planRepair(const StreamInfo& info, const StreamCheck& check, const FileMap& map,
                      const RepairSurvey& survey, const ReadAt& readAt) {
    return Planner(info, check, map, survey, readAt).plan();
}

} // namespace mpeg
