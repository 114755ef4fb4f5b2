// The walk's one event interface (WalkListener.h): what a listener hears, in what order, on real
// files with junk between frames, a cut frame, junk at the end, another stream, junk before
// another stream, a truncated last frame and tags at both ends; every listener the same, however
// many there are and in whatever order they were added.

#include "analysis/walk/FileMap.h"
#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "tests/analysis/CaseName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string DataFolder = MPEGHEADER_TEST_DATA;

std::string placeText(JunkPlace place) {
    switch (place) {
    case JunkPlace::BeforeFirstFrame:
        return "before";
    case JunkPlace::BetweenFrames:
        return "between";
    case JunkPlace::AfterLastFrame:
        return "after";
    case JunkPlace::NoFrame:
        break;
    }
    return "none";
}

// Writes down every event as it comes, one line each ("frame 418", "record 0", "loss 2089+100",
// ...), and what the frames carried of the look inside.
class Recording : public WalkListener {
public:
    void range(const WalkRange& range) override {
        std::string line = std::string(rangeKindText(range.kind)) + " " + std::to_string(range.offset) + "+" +
                           std::to_string(range.length);
        if (range.kind == RangeKind::Junk || range.kind == RangeKind::Padding)
            line += " " + placeText(range.place);
        add(line);
    }
    void frame(const WalkedFrame& frame) override {
        add("frame " + std::to_string(frame.offset));
        verdicts.push_back(frame.damaged);
    }
    void record(const FrameRecord& record) override {
        add("record " + std::to_string(record.offset));
        recordVerdicts.push_back(record.damaged);
    }
    void syncLoss(const SyncLoss& loss) override {
        add("loss " + std::to_string(loss.offset) + "+" + std::to_string(loss.skipped) +
            (loss.cut ? " cut" : "") + (loss.streamChange ? " change" : ""));
    }
    void progress(std::int64_t /*offset*/, std::int64_t /*end*/) override {
        ++progressCount;
        progressAfterEnd = progressAfterEnd || ended;
    }
    void end(std::int64_t audioEnd) override {
        add("end " + std::to_string(audioEnd));
        ended = true;
    }

    std::vector<std::string> lines;
    std::vector<DamageState> verdicts;       // of the frames, in the order they came
    std::vector<DamageState> recordVerdicts; // of the records
    int progressCount = 0;
    bool progressAfterEnd = false;
    bool ended = false;

private:
    void add(std::string line) { lines.push_back(std::move(line)); }
};

// The lines with the frames folded: a frame is written with the record that comes right after it,
// "<" for the record of the frame before it, "=" for its own; a run of frames written alike
// becomes one line, "frames 417..1671 <" (the first and the last frame's offsets).
std::vector<std::string> folded(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string runFirst, runLast, runMark;
    const auto closeRun = [&] {
        if (runFirst.empty())
            return;
        out.push_back(runFirst == runLast ? "frame " + runFirst + runMark
                                          : "frames " + runFirst + ".." + runLast + runMark);
        runFirst.clear();
    };
    std::string previousFrame;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("frame ")) {
            closeRun();
            out.push_back(lines[i]);
            continue;
        }
        const std::string offset = lines[i].substr(6);
        std::string mark;
        if (i + 1 < lines.size() && lines[i + 1] == "record " + previousFrame) {
            mark = " <";
            ++i;
        } else if (i + 1 < lines.size() && lines[i + 1] == "record " + offset) {
            mark = " =";
            ++i;
        }
        previousFrame = offset;
        if (!runFirst.empty() && mark != runMark)
            closeRun();
        if (runFirst.empty()) {
            runFirst = offset;
            runMark = mark;
        }
        runLast = offset;
    }
    closeRun();
    return out;
}

struct OrderCase {
    const char* name;
    const char* file;
    std::vector<std::string> events; // folded
};

// The events as WalkListener.h orders them. The frames' offsets, the losses and the truncated
// frame are those of stream/frames.py --frames (the one walked by the format's own arithmetic,
// tests/data/README.md), the other streams' and the tags' those of the files' maps there.
const OrderCase OrderCases[] = {
    // 100 bytes spliced in at 2089: the ranges first, then the loss; the bit reservoir goes on
    // across the junk, so the record of the frame before it comes after the frame after it. At
    // 5533 the frame before is cut short: its record comes before the loss.
    {"JunkBetweenFramesAndACut",
     "stream/sync_losses.mp3",
     {"frame 0", "frames 417..1671 <", "junk 2089+100 between", "loss 2089+100", "frames 2189..5115 <",
      "junk 5533+218 between", "record 5115", "loss 5533+218 cut", "frame 5751", "frames 6169..8259 <",
      "record 8259", "end 8677"}},
    // The info frame's record right after it; junk to the end, its record before the loss.
    {"JunkAtTheEnd",
     "check/trailing_junk.mp3",
     {"frame 0 =", "frame 417", "frames 834..8776 <", "junk 9194+1000 after", "record 8776", "loss 9194+1000",
      "end 10194"}},
    {"AnotherStream",
     "check/stream_change.mp3",
     {"frame 0", "frames 208..1671 <", "other-stream 1880+2925", "record 1671", "loss 1880+2925 change",
      "end 4805"}},
    // The junk before the other stream lies after the stream's last frame: the stream does not
    // go on.
    {"JunkBeforeAnotherStream",
     "check/junk_before_other_stream.mp3",
     {"frame 0", "frames 417..3343 <", "junk 3761+500 after", "other-stream 4261+2112", "record 3343",
      "loss 3761+2612", "end 6373"}},
    {"TruncatedLastFrame",
     "stream/truncated_last_frame.mp3",
     {"frame 0", "frames 417..7941 <", "record 7941", "truncated-frame 8359+150", "end 8509"}},
    // Tags before the frames and after them; the last record waits for the end.
    {"TagsAtBothEnds",
     "stream/lame_id3v2_id3v1.mp3",
     {"id3v2 0+216", "frame 216 =", "frame 529", "frames 842..4291 <", "id3v1 4604+128", "record 4291",
      "end 4604"}},
    // Layer II: each record right after its frame.
    {"Layer2", "l2_44100_192_dual_crc.mp2", {"frames 0..4388 =", "end 5015"}},
};

std::unique_ptr<Recording> recordWalk(const std::string& file, bool deep = false) {
    auto recording = std::make_unique<Recording>();
    probeStream(DataFolder + "/" + file, {.listeners = {recording.get()}, .records = true, .deep = deep});
    return recording;
}

class WalkOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WalkOrder, IsTheOrderTheInterfaceWritesDown) {
    const std::unique_ptr<Recording> recording = recordWalk(GetParam().file);
    EXPECT_EQ(folded(recording->lines), GetParam().events) << ::testing::PrintToString(recording->lines);
    EXPECT_GT(recording->progressCount, 0);
    EXPECT_FALSE(recording->progressAfterEnd);
}

INSTANTIATE_TEST_SUITE_P(Files, WalkOrder, ::testing::ValuesIn(OrderCases), caseName<OrderCase>);

// Twelve listeners, added in one order and in the other, hear the same events, the deep look's
// verdicts in the frames and the records alike: no listener is left out, and none depends on
// the order of adding.
TEST(WalkListeners, AllHearTheSameWhateverTheirNumberAndOrder) {
    const std::string file = DataFolder + "/stream/sync_losses.mp3";
    const std::unique_ptr<Recording> alone = recordWalk("stream/sync_losses.mp3", true);
    ASSERT_FALSE(alone->lines.empty());
    for (const bool reversed : {false, true}) {
        std::vector<std::unique_ptr<Recording>> recordings;
        std::vector<WalkListener*> listeners;
        for (int i = 0; i < 12; ++i)
            listeners.push_back(recordings.emplace_back(std::make_unique<Recording>()).get());
        if (reversed)
            std::reverse(listeners.begin(), listeners.end());
        probeStream(file, {.listeners = listeners, .records = true, .deep = true});
        for (const auto& recording : recordings) {
            EXPECT_EQ(recording->lines, alone->lines) << reversed;
            EXPECT_EQ(recording->verdicts, alone->verdicts) << reversed;
            EXPECT_EQ(recording->recordVerdicts, alone->recordVerdicts) << reversed;
        }
    }
}

// The look inside hands its verdict on in the frame: every listener reads in a frame what the
// frame's record says, and a fresh encode's audio frames are all intact.
TEST(WalkListeners, HearTheDeepVerdictInTheFrame) {
    const std::unique_ptr<Recording> recording = recordWalk("deep/l3_44100_cbr128_joint.mp3", true);
    ASSERT_GT(recording->verdicts.size(), 12u);
    EXPECT_EQ(recording->verdicts, recording->recordVerdicts);
    EXPECT_EQ(recording->verdicts[0], DamageState::NotChecked); // the info frame
    EXPECT_TRUE(std::all_of(recording->verdicts.begin() + 1, recording->verdicts.end(),
                            [](DamageState state) { return state == DamageState::Intact; }));
    const std::unique_ptr<Recording> shallow = recordWalk("deep/l3_44100_cbr128_joint.mp3", false);
    EXPECT_TRUE(std::all_of(shallow->verdicts.begin(), shallow->verdicts.end(),
                            [](DamageState state) { return state == DamageState::NotChecked; }));
}

} // namespace
