// The error numbers, their German messages, and how a message becomes a sentence.

#include "IoError.h"

#include <gtest/gtest.h>
#include <string>

using namespace mpeg;

namespace {

struct MessageCase {
    int code;
    const char* message;
};

const MessageCase MessageCases[] = {
    {2, "Datei nicht gefunden"},
    {3, "Ungültiger Dateiname"},
    {4, "Zu viele geöffnete Dateien"},
    {5, "Dateizugriff verweigert"},
    {100, "Versuch hinter dem Dateiende zu lesen"},
    // Any other number is shown as it is, the system's own ones included.
    {32, "E/A-Fehler 32"},
    {13, "E/A-Fehler 13"},
    {101, "E/A-Fehler 101"},
    {-1, "E/A-Fehler -1"},
};

class IoErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(IoErrorMessageTest, MessageForTheNumber) {
    EXPECT_EQ(IoError::messageFor(GetParam().code), GetParam().message);
}

TEST_P(IoErrorMessageTest, ErrorCarriesNumberAndMessage) {
    const IoError error(GetParam().code);
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Codes, IoErrorMessageTest, ::testing::ValuesIn(MessageCases), [](const auto& row) {
    const int code = row.param.code;
    return code < 0 ? "Minus" + std::to_string(-code) : std::to_string(code);
});

struct SentenceCase {
    const char* name;
    const char* message;
    const char* sentence;
};

const SentenceCase SentenceCases[] = {
    {"Letter", "Datei nicht gefunden", "Datei nicht gefunden."},
    {"Digit", "E/A-Fehler 32", "E/A-Fehler 32."},
    {"UmlautAtTheEnd", "Zu viele geöffnete Dateien bö", "Zu viele geöffnete Dateien bö."},
    {"FullStop", "Schon ein Satz.", "Schon ein Satz."},
    {"ExclamationMark", "Achtung!", "Achtung!"},
    {"ClosingParenthesis", "Fehler (intern)", "Fehler (intern)"},
    {"Slash", "E/A", "E/A."},
    {"Empty", "", ""},
};

class SentenceTest : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(SentenceTest, FullStopOnlyAfterCharactersSortingAfterIt) {
    EXPECT_EQ(asSentence(GetParam().message), GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(Messages, SentenceTest, ::testing::ValuesIn(SentenceCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
