// The walk and the check on what real encoders write: every file of tests/data/encoders (LAME,
// FFmpeg with libmp3lame and its mp2 encoder, TwoLAME, and a VBRI frame before CRC-protected
// audio), judged against tests/data/encoders/expected.tsv, the values that ffprobe, mediainfo and
// mutagen read in them (tests/data/encoders/README.md says how). A clean encoding earns no
// warning and no error; the walk finds its first frame where the tools do, the info tag of the
// tools' type and count, every audio frame, and the LAME tag's delay and padding.

#include "analysis/check/StreamCheck.h"
#include "analysis/io/InputFile.h"
#include "analysis/walk/StreamProbe.h"
#include "tests/analysis/CaseName.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace mpeg;

namespace {

const std::string EncoderFolder = std::string(MPEGHEADER_TEST_DATA) + "/encoders/";

// One row of expected.tsv; "-" stands for a value the file does not have.
struct EncodedFile {
    std::string name; // the file's name as a test name: letters, digits and '_'
    std::string file;
    std::string maker;
    std::string version; // "MPEG 1", "MPEG 2", "MPEG 2.5"
    int layer = 0;
    int samplingRate = 0; // Hz
    std::int64_t frames = 0;
    std::string info;       // "Xing", "Info", "VBRI" or "none"
    std::string infoFrames; // the tag's frame count
    std::string delay;      // LAME tag, samples
    std::string padding;
    std::int64_t firstFrame = 0;
    std::vector<std::string> deserved; // warnings and errors the file earns
};

void PrintTo(const EncodedFile& row, std::ostream* out) {
    *out << row.file << " (" << row.maker << ")";
}

std::vector<std::string> splitOn(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    return fields;
}

std::string testName(const std::string& file) {
    std::string name;
    for (const char c : file)
        name += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    return name;
}

// The rows of expected.tsv, its columns found by the names in its first line; none when it cannot
// be read (the test of the table then fails).
std::vector<EncodedFile> readExpected() {
    std::ifstream in(EncoderFolder + "expected.tsv");
    std::string line;
    if (!std::getline(in, line))
        return {};
    std::map<std::string, std::size_t> column;
    const std::vector<std::string> names = splitOn(line, '\t');
    for (std::size_t i = 0; i < names.size(); ++i)
        column[names[i]] = i;
    std::vector<EncodedFile> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = splitOn(line, '\t');
        const auto field = [&](const char* key) {
            return fields.at(column.at(key));
        };
        EncodedFile row;
        row.file = field("file");
        row.name = testName(row.file);
        row.maker = field("maker");
        row.version = field("version");
        row.layer = std::stoi(field("layer"));
        row.samplingRate = std::stoi(field("rate"));
        row.frames = std::stoll(field("frames"));
        row.info = field("info");
        row.infoFrames = field("info_frames");
        row.delay = field("delay");
        row.padding = field("padding");
        row.firstFrame = std::stoll(field("first_frame"));
        if (field("deserved") != "-")
            row.deserved = splitOn(field("deserved"), ',');
        rows.push_back(row);
    }
    return rows;
}

// Every encoded file of the folder has its row, and no row names a file that is not there.
TEST(EncodedStreamsTable, HasOneRowPerFile) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(EncoderFolder))
        if (entry.path().extension() == ".mp3" || entry.path().extension() == ".mp2")
            files.push_back(entry.path().filename().string());
    std::vector<std::string> rows;
    for (const EncodedFile& row : readExpected())
        rows.push_back(row.file);
    std::sort(files.begin(), files.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, files);
    EXPECT_GE(rows.size(), 40U);
}

class EncodedStreams : public ::testing::TestWithParam<EncodedFile> {};

TEST_P(EncodedStreams, WalkAndCheckAgreeWithTheTools) {
    const EncodedFile& row = GetParam();
    // Looked inside too: a clean encoding has no damaged frame either.
    InputFile file(EncoderFolder + row.file);
    const StreamInfo info = walkStream(file, *file.knownSize(), {.reservoir = true, .deep = true});
    const StreamCheck check = checkStream(info);
    EXPECT_TRUE(info.deepChecked);

    std::vector<std::string> problems;
    for (const Finding& finding : check.findings)
        if (finding.severity != Severity::Info)
            problems.push_back(std::string(finding.code) + " at " +
                               (finding.offset ? std::to_string(*finding.offset) : "-") + ": " +
                               finding.message());
    std::vector<std::string> deservedFound;
    for (const std::string& code : row.deserved)
        if (const Finding* finding = check.find(code); finding != nullptr)
            deservedFound.push_back(code);
    EXPECT_EQ(deservedFound, row.deserved) << "findings the file earns";
    EXPECT_EQ(problems.size(), row.deserved.size())
        << "warnings and errors:\n  " << ::testing::PrintToString(problems);

    ASSERT_TRUE(info.firstFrameOffset.has_value());
    EXPECT_EQ(*info.firstFrameOffset, row.firstFrame);
    EXPECT_EQ(versionText(info.firstFrame.version), row.version);
    EXPECT_EQ(info.firstFrame.layer, row.layer);
    EXPECT_EQ(info.firstFrame.samplingRate, row.samplingRate);
    EXPECT_EQ(info.frames, row.frames);

    if (row.info == "none") {
        EXPECT_FALSE(info.info.has_value()) << "a " << (info.info ? info.info->type : "") << " tag";
    } else {
        ASSERT_TRUE(info.info.has_value()) << "the tools read a " << row.info << " tag";
        EXPECT_EQ(info.info->type, row.info);
        ASSERT_TRUE(info.info->frames.has_value());
        EXPECT_EQ(std::to_string(*info.info->frames), row.infoFrames);
    }
    if (row.delay != "-") {
        ASSERT_TRUE(info.encoder.has_value()) << "the tools read a LAME tag";
        EXPECT_EQ(std::to_string(info.encoder->encoderDelay), row.delay);
        EXPECT_EQ(std::to_string(info.encoder->encoderPadding), row.padding);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncodedStreams, ::testing::ValuesIn(readExpected()),
                         caseName<EncodedFile>);

} // namespace
