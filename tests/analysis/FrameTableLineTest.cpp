// The per-frame table's lines as every front end writes them: each field in its place, the Layer
// III columns "-" in other layers, the damage "-" where not judged, and the longest line a record can give
// written whole.
#include "analysis/view/FrameTable.h"
#include "tests/analysis/CaseName.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace mpeg;

namespace {

FrameRecord layer3Frame() {
    FrameRecord record;
    record.number = 12;
    record.offset = 5433;
    record.length = 418;
    record.bitrate = 128;
    record.mode = ChannelMode::JointStereo;
    record.padding = true;
    record.crc = CrcState::Ok;
    record.layer3 = true;
    record.mainDataBegin = 301;
    record.mainDataBytes = 355;
    record.reservoir = 309;
    record.unusedBytes = 7;
    record.damaged = DamageState::Intact;
    record.codedHz = 16538;
    return record;
}

FrameRecord damagedFrame() {
    FrameRecord record = layer3Frame();
    record.damaged = DamageState::Damaged;
    record.damage = {1, 0, MainDataFault::BigValuesPastEnd};
    record.codedHz = -1;
    return record;
}

FrameRecord layer2Frame() {
    FrameRecord record;
    record.offset = 0;
    record.length = 144;
    record.bitrate = 48;
    record.mode = ChannelMode::Mono;
    record.info = true;
    return record;
}

// Every number at its most digits with a sign (the coded bandwidth at its most without: a negative
// one is none), the longest mode and CRC texts, "yes" twice.
FrameRecord widestFrame() {
    constexpr int Min = std::numeric_limits<int>::min();
    FrameRecord record;
    record.number = std::numeric_limits<std::int64_t>::min();
    record.offset = std::numeric_limits<std::int64_t>::min();
    record.length = Min;
    record.bitrate = Min;
    record.mode = ChannelMode::DualChannel;
    record.padding = true;
    record.info = true;
    record.crc = CrcState::Failed;
    record.layer3 = true;
    record.mainDataBegin = Min;
    record.mainDataBytes = Min;
    record.reservoir = Min;
    record.unusedBytes = Min;
    record.damaged = DamageState::Damaged;
    record.codedHz = std::numeric_limits<int>::max();
    return record;
}

struct LineCase {
    std::string name;
    FrameRecord record;
    char separator;
    std::string line;
};

const LineCase LineCases[] = {
    {"Layer3WithCrc", layer3Frame(), '\t',
     "12\t5433\t418\t128\tJoint-Stereo\tyes\tok\tno\t301\t355\t309\t7\tno\t16538\n"},
    {"Layer3Damaged", damagedFrame(), '\t',
     "12\t5433\t418\t128\tJoint-Stereo\tyes\tok\tno\t301\t355\t309\t7\tyes\t-\n"},
    {"Layer2InfoFrame", layer2Frame(), '\t', "0\t0\t144\t48\tMono\tno\t-\tyes\t-\t-\t-\t-\t-\t-\n"},
    {"WidestAsCsv", widestFrame(), ',',
     "-9223372036854775808,-9223372036854775808,-2147483648,-2147483648,Dual-Channel,yes,failed,yes,"
     "-2147483648,-2147483648,-2147483648,-2147483648,yes,2147483647\n"},
};

class FrameLine : public ::testing::TestWithParam<LineCase> {};

// Appended to what the string holds already, as a front end that collects many lines calls it.
TEST_P(FrameLine, IsAppendedWithItsFieldsInTheirColumns) {
    std::string out = "before\n";

    appendFrameLine(out, GetParam().record, GetParam().separator);

    EXPECT_EQ(out, "before\n" + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(FrameTable, FrameLine, ::testing::ValuesIn(LineCases), caseName<LineCase>);

} // namespace
