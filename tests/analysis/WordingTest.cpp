// The sentences of the codes in both languages: the places of a wording filled from a sentence's
// figures, every code's message worded in English and German with the same places, and the
// findings of real files read in either language with every place filled.
#include "analysis/check/FileAnalysis.h"
#include "analysis/check/StreamCheck.h"
#include "analysis/io/InputFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/repair/RepairCode.h"
#include "analysis/report/Wordings.h"
#include "analysis/wording/Sentence.h"
#include "tests/analysis/CaseName.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace mpeg;

constexpr Wording Plural{"{n|# byte|# bytes} at {at}", "{n|# Byte|# Bytes} bei {at}"};
constexpr Wording Optional{
    "{a} frames{b?; {b|# false sync|# false syncs} rejected}{b!, none rejected}",
    "{a} Frames{b?; {b|# falscher Sync|# falsche Syncs} verworfen}{b!, keiner verworfen}"};
constexpr Wording Part{"{mode} in {n|# frame|# frames}", "{mode} in {n|# Frame|# Frames}"};
constexpr Wording Whole{"modes: {parts}", "Modi: {parts}"};
constexpr Wording Named{"fault: {fault}", "Fehler: {fault}"};
constexpr Wording Fault{"a quadruple runs past the end", "ein Quadrupel reicht über das Ende"};

struct SentenceCase {
    const char* name;
    Sentence sentence;
    std::string english;
    std::string german;
};

std::vector<SentenceCase> sentenceCases() {
    return {
        {"OneByte", Sentence(Plural).number("n", 1).number("at", 2089), "1 byte at 2089", "1 Byte bei 2089"},
        {"ManyBytes", Sentence(Plural).number("n", 700).number("at", 208560), "700 bytes at 208560",
         "700 Bytes bei 208560"},
        {"NoBytes", Sentence(Plural).number("n", 0).number("at", 0), "0 bytes at 0", "0 Bytes bei 0"},
        {"OptionalGiven", Sentence(Optional).number("a", 3).number("b", 2),
         "3 frames; 2 false syncs rejected", "3 Frames; 2 falsche Syncs verworfen"},
        {"OptionalGivenOnce", Sentence(Optional).number("a", 3).number("b", 1),
         "3 frames; 1 false sync rejected", "3 Frames; 1 falscher Sync verworfen"},
        {"OptionalMissing", Sentence(Optional).number("a", 3), "3 frames, none rejected",
         "3 Frames, keiner verworfen"},
        {"ListOfSentences",
         Sentence(Whole).list("parts", {Sentence(Part).text("mode", "Mono").number("n", 1),
                                        Sentence(Part).text("mode", "Joint-Stereo").number("n", 20)}),
         "modes: Mono in 1 frame, Joint-Stereo in 20 frames",
         "Modi: Mono in 1 Frame, Joint-Stereo in 20 Frames"},
        {"PhraseInItsLanguage", Sentence(Named).phrase("fault", Fault),
         "fault: a quadruple runs past the end", "Fehler: ein Quadrupel reicht über das Ende"},
        // A figure the sentence lacks shows as its place, for a test to see.
        {"MissingFigureShows", Sentence(Plural).number("n", 2), "2 bytes at {at}", "2 Bytes bei {at}"},
        {"TextForANumberShows", Sentence(Plural).text("n", "two").number("at", 1), "{n|# byte|# bytes} at 1",
         "{n|# Byte|# Bytes} bei 1"},
    };
}

class WordedSentence : public testing::TestWithParam<SentenceCase> {};

TEST_P(WordedSentence, FillsThePlacesOfEitherLanguage) {
    EXPECT_EQ(GetParam().sentence.in(Language::English), GetParam().english);
    EXPECT_EQ(GetParam().sentence.in(Language::German), GetParam().german);
}

INSTANTIATE_TEST_SUITE_P(Wordings, WordedSentence, testing::ValuesIn(sentenceCases()),
                         caseName<SentenceCase>);

struct PlacesCase {
    const char* name;
    const char* wording;
    std::optional<std::set<std::string, std::less<>>> places;
};

const PlacesCase PlacesCases[] = {
    {"None", "no encoder delay and padding", std::set<std::string, std::less<>>{}},
    {"Plain", "the file is {format}, not MPEG audio", std::set<std::string, std::less<>>{"format"}},
    {"Nested", "{a} of it{b?; {c|# x|# xs}}", std::set<std::string, std::less<>>{"a", "b", "c"}},
    {"Unclosed", "{a of it", std::nullopt},
    {"StrayClose", "a} of it", std::nullopt},
    {"NoName", "{|one|other}", std::nullopt},
    {"ThreeWords", "{n|one|two|three}", std::nullopt},
};

class WordingPlaces : public testing::TestWithParam<PlacesCase> {};

TEST_P(WordingPlaces, NamesTheFiguresOrRefusesABrokenWording) {
    EXPECT_EQ(Sentence::placesOf(GetParam().wording), GetParam().places);
}

INSTANTIATE_TEST_SUITE_P(Wordings, WordingPlaces, testing::ValuesIn(PlacesCases), caseName<PlacesCase>);

// Both languages there, different, well formed, and naming the same figures: a German sentence
// that dropped a figure, or an English one the German does not have, is caught here.
void expectBothLanguages(const Wording& wording, const std::string& what) {
    SCOPED_TRACE(what + ": \"" + std::string(wording.english) + "\"");
    EXPECT_FALSE(wording.english.empty());
    EXPECT_FALSE(wording.german.empty());
    EXPECT_NE(wording.english, wording.german);
    const auto english = Sentence::placesOf(wording.english);
    const auto german = Sentence::placesOf(wording.german);
    ASSERT_TRUE(english.has_value());
    ASSERT_TRUE(german.has_value());
    EXPECT_EQ(*english, *german);
}

TEST(Wordings, EveryFindingCodeHasItsMessageInBothLanguages) {
    ASSERT_FALSE(findingCodeTable().empty());
    for (const FindingCode& code : findingCodeTable())
        expectBothLanguages(code.message, std::string(code.code));
}

TEST(Wordings, EveryRepairCodeHasItsReasonInBothLanguages) {
    ASSERT_FALSE(repairCodeTable().empty());
    for (const RepairCodeRow& row : repairCodeTable())
        expectBothLanguages(row.reason, std::string(row.name));
}

TEST(Wordings, EveryTableOfTheCoreHasBothLanguages) {
    const std::vector<const Wording*> wordings = everyWording();
    // The codes' messages, the faults the look inside the frames names, and the rest.
    ASSERT_GE(wordings.size(), findingCodeTable().size() + mainDataFaultWordings().size());
    for (const Wording* wording : wordings)
        expectBothLanguages(*wording, "a wording");
    for (const FindingCode& code : findingCodeTable())
        EXPECT_TRUE(std::any_of(wordings.begin(), wordings.end(), [&code](const Wording* w) {
            return w->english == code.message.english;
        })) << code.code;
}

// Every finding the fixtures give, and a damaged frame made here, read in both languages: no place
// is left unfilled, and the German is not the English.
TEST(Wordings, FindingsOfRealFilesReadInBothLanguages) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MPEGHEADER_TEST_DATA)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() &&
            (extension == ".mp3" || extension == ".mp2" || extension == ".mp1" || extension == ".wav"))
            files.push_back(entry.path().string());
    }
    // Frame 8 (at 3342) says big_values 511 for its first granule and channel (side information
    // bits 32 to 40): more pairs than a granule has lines, so lame's frame no longer decodes.
    const TempFolder folder;
    std::vector<std::uint8_t> damaged =
        readAll(std::string(MPEGHEADER_TEST_DATA) + "/deep/l3_44100_cbr128_joint.mp3");
    damaged[3350] = 0xFF;
    damaged[3351] |= 0x80;
    files.push_back(folder.write("damaged.mp3", damaged));

    std::set<std::string_view> codes;
    std::set<std::string_view> actions;
    const auto expectFilled = [](const std::string& english, const std::string& german) {
        EXPECT_EQ(english.find_first_of("{}"), std::string::npos) << english;
        EXPECT_EQ(german.find_first_of("{}"), std::string::npos) << german;
        EXPECT_NE(english, german);
    };
    for (const std::string& name : files) {
        InputFile file(name);
        WalkOptions options;
        options.check = true;
        options.deep = true;
        const FileWalk walk = walkFile(file, options);
        for (const Finding& finding : walk.check->findings) {
            codes.insert(finding.code);
            SCOPED_TRACE(name + ": " + std::string(finding.code));
            expectFilled(finding.message(Language::English), finding.message(Language::German));
        }
        // The repair's actions and what it leaves, in both languages too.
        InputFile again(name);
        const std::optional<RepairStart> start = planFileRepair(again, true, {});
        ASSERT_TRUE(start.has_value()) << name;
        for (const RepairAction& action : start->plan.actions) {
            actions.insert(repairCodeName(action.code));
            SCOPED_TRACE(name + ": " + std::string(repairCodeName(action.code)));
            expectFilled(action.reasonText(Language::English), action.reasonText(Language::German));
        }
        for (const UnrepairedFinding& left : start->plan.notRepaired) {
            SCOPED_TRACE(name + ": left " + std::string(left.code));
            expectFilled(left.reasonText(Language::English), left.reasonText(Language::German));
        }
    }
    EXPECT_TRUE(actions.contains("drop-junk"));
    // The damaged frame made here is among them.
    EXPECT_TRUE(codes.contains("damaged-frame"));
}

} // namespace
