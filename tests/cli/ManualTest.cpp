/*
 * Holds the program's help, its man page and its Markdown to one manual. Markup goes through
 * ManualText::paragraphs into one of three formats, where a table of cases fixes the exact result,
 * while ManualText::part gives whole topics. Other tests compare the manual with what it
 * describes: the options CLI11 lists, the finding codes and the repair codes, so that an entry
 * added to those tables but not to the manual fails. The rest covers the C++ literals made by
 * HelpSource and the replacing of marked parts in a document by GeneratedParts, which must change
 * nothing when it runs again.
 */
#include "cli/Manual.h"

#include "analysis/check/StreamCheck.h"
#include "analysis/repair/RepairCode.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "cli/manual/GeneratedParts.h"
#include "cli/manual/HelpSource.h"
#include "cli/manual/ManualText.h"
#include "tests/cli/CliTest.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using cli::Manual;
using cli::ManualText;
using Format = ManualText::Format;

// A line break at the end adds no empty line, but one in the middle is kept: "a\n\nb\n" gives "a",
// "" and "b". The line counts further down rest on this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names at the start of each entry of CLI11's option list ("-r,--recursive").
std::set<std::string> listedOptions(const std::string& help) {
    std::set<std::string> names;
    const std::vector<std::string> lines = linesOf(help);
    auto line = std::find(lines.begin(), lines.end(), "Options:");
    // The list ends at the first empty line. An entry starts with two blanks and a dash, so the
    // deeper lines of a description are passed over. In "  -r,--recursive  text" the next blank is
    // at 16, and the 14 characters from 2 on are the names.
    for (++line; line != lines.end() && !line->empty(); ++line)
        if (line->starts_with("  -"))
            names.insert(line->substr(2, line->find(' ', 2) - 2));
    return names;
}

// Both sides are sets of whole name groups such as "-r,--recursive". An option missing on either
// side fails, and so does a short name given on one side only; the order of the options is not
// compared.
TEST(ManualTest, HelpListsEveryOptionOfTheManualAndNoOther) {
    const char* const argv[] = {"mpegheader-cli", "--help"};
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(cli::CommandLine().parse(2, argv, out, err), cli::CommandLine::Success) << err.str();

    std::set<std::string> described;
    for (const Manual::Option& option : Manual::options())
        if (option.names != "--") // the end of the options, which CLI11 knows without being told
            described.emplace(option.names);
    EXPECT_EQ(listedOptions(out.str()), described);
}

// Either name of a pair finds the option, but only as a whole: "--recursive-ish" merely begins
// with a name and "-" is merely the beginning of one.
TEST(ManualTest, AnOptionTheManualDoesNotDescribeIsRefused) {
    EXPECT_EQ(Manual::option("-r").names, "-r,--recursive");
    EXPECT_EQ(Manual::option("--recursive").names, "-r,--recursive");
    EXPECT_THROW(Manual::option("--recursive-ish"), std::logic_error);
    EXPECT_THROW(Manual::option("-"), std::logic_error);
}

// The label becomes part of the test's name through ByLabel, so it must be unique within its table
// and consist of letters and digits only.
struct MarkupCase {
    const char* label;
    std::string text;
    Format format;
    std::string shown;
};

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, RendersLiteralsPlaceholdersAndExamples) {
    EXPECT_EQ(ManualText::paragraphs(GetParam().text, GetParam().format), GetParam().shown);
}

// Lines indented by four blanks are an example and keep their inner blanks. The help indents them
// by two more, roff leaves them as they are between .nf and .fi, and Markdown removes the four
// blanks and sets a fence. In the fence case the longest run of backticks inside is four, so the
// fence has five.
INSTANTIATE_TEST_SUITE_P(
    Manual, MarkupTest,
    ::testing::Values(
        MarkupCase{"HelpDropsTheMarks", "`--columns` _N_ and `-`", Format::Help, "  --columns N and -"},
        MarkupCase{"HelpKeepsBackslashes", "as `\\x1b` and `\\\\`", Format::Help, "  as \\x1b and \\\\"},
        MarkupCase{"HelpParagraphsAndExample", "Run:\n\n    a  b\n     c\n\nDone.", Format::Help,
                   "  Run:\n\n      a  b\n       c\n\n  Done."},
        // Options are typed with minus signs; a hyphen inside a word stays one.
        MarkupCase{"RoffLiteralIsBoldWithMinusSigns", "`--files-from` _LIST_", Format::ManPage,
                   "\\fB\\-\\-files\\-from\\fR \\fILIST\\fR"},
        MarkupCase{"RoffHyphenInAWordStays", "E/A-Fehler, 417-byte, -r and --x", Format::ManPage,
                   "E/A-Fehler, 417-byte, \\-r and \\-\\-x"},
        MarkupCase{"RoffBackslashAndUmlaut", "`\\n` in Blöcke", Format::ManPage,
                   "\\fB\\en\\fR in Bl\\[u00F6]cke"},
        MarkupCase{"RoffParagraphsAndExample", "Run:\n\n    a -b\n\nDone.", Format::ManPage,
                   "Run:\n.PP\n.nf\n    a \\-b\n.fi\n.PP\nDone."},
        MarkupCase{"MarkdownCodeAndItalics", "`--columns` _N_ and 2 * 3 < 4", Format::Markdown,
                   "`--columns` _N_ and 2 \\* 3 \\< 4"},
        MarkupCase{"MarkdownExampleIsFenced", "Run:\n\n    a  b\n\nDone.", Format::Markdown,
                   "Run:\n\n```\na  b\n```\n\nDone."},
        // A fence closes only at a run of backticks as long as its own.
        MarkupCase{"MarkdownFenceOutlastsTheExample", "    ```\n    a ````", Format::Markdown,
                   "`````\n```\na ````\n`````"},
        // A line of roff that begins with a dot or a quote is a request; \& is nothing but
        // keeps it text.
        MarkupCase{"RoffDotFirst", ".mp3 files", Format::ManPage, "\\&.mp3 files"},
        MarkupCase{"RoffQuoteFirst", "'x' and .y", Format::ManPage, "\\&'x' and .y"},
        MarkupCase{"RoffSecondParagraph", "a\n\n.b", Format::ManPage, "a\n.PP\n\\&.b"},
        // Words that begin a list, a heading, a quote or a rule at the start of a Markdown line.
        MarkupCase{"MarkdownListNumber", "1. and 2) and 3.", Format::Markdown, "1\\. and 2) and 3."},
        MarkupCase{"MarkdownParenNumber", "12) a", Format::Markdown, "12\\) a"},
        MarkupCase{"MarkdownDash", "- a", Format::Markdown, "\\- a"},
        MarkupCase{"MarkdownRule", "--- a\n\n=== b", Format::Markdown, "\\--- a\n\n\\=== b"},
        MarkupCase{"MarkdownHeading", "#1 a", Format::Markdown, "\\#1 a"},
        MarkupCase{"MarkdownQuoteAndPlus", "> a\n\n+ b", Format::Markdown, "\\> a\n\n\\+ b"},
        MarkupCase{"MarkdownAsteriskIsEscapedAnyway", "* a", Format::Markdown, "\\* a"},
        MarkupCase{"MarkdownQuoteWithoutBlank", ">a", Format::Markdown, "\\>a"},
        MarkupCase{"MarkdownFenceOfTildes", "~~~ a", Format::Markdown, "\\~~~ a"},
        MarkupCase{"MarkdownLinkDefinition", "[a]: b", Format::Markdown, "\\[a]: b"},
        MarkupCase{"MarkdownBlankMarksAreNothing", "``____ a", Format::Markdown, "a"}),
    ByLabel());

// The error must come in every format, as each one has to find the end of a mark. The third text
// shows that a closed literal does not make up for a placeholder left open after it.
TEST(ManualTest, AMarkThatIsNotClosedIsAMistake) {
    for (const char* text : {"an `open literal", "an _open placeholder", "`closed` and _open"})
        for (const Format format : {Format::Help, Format::ManPage, Format::Markdown})
            EXPECT_THROW(ManualText::paragraphs(text, format), std::logic_error) << text;
}

// A long text of words that roff or Markdown would take as markup at the start of a line.
std::string wordsThatMustNotStartALine() {
    // Forty source lines make the paragraph far longer than a line of output, so a renderer that
    // broke lines itself would sooner or later put one of these words first.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "word .mp3 'x' 1. 2) - + > # === ---\n";
    return text + "end";
}

TEST(ManualTest, RoffAndMarkdownGetOneLinePerParagraphAndFillItThemselves) {
    const std::string text = wordsThatMustNotStartALine();
    // The last "word" belongs to the second source line: the line break before it must have become
    // a blank, and none of the words before it may be escaped in mid-line.
    const std::string flowing = "word .mp3 'x' 1. 2) - + > # === --- word";

    const std::string roff = ManualText::paragraphs(text + "\n\nnext", Format::ManPage);
    const std::string markdown = ManualText::paragraphs(text + "\n\nnext", Format::Markdown);

    // The three lines are the whole first paragraph, the .PP request and "next". A break inside
    // the paragraph would add a fourth.
    EXPECT_EQ(linesOf(roff).size(), 3u);
    // Minus signs are escaped in roff wherever an option could be meant, here also in the lone
    // dash and the run of three. The dot and the quote need \& only at the start of a line and
    // stay bare here.
    EXPECT_TRUE(roff.starts_with("word .mp3 'x' 1. 2) \\- + > # === \\-\\-\\- word")) << roff;
    EXPECT_TRUE(roff.ends_with("\n.PP\nnext"));
    // Here the second of the three lines is the empty one that separates the paragraphs.
    EXPECT_EQ(linesOf(markdown).size(), 3u);
    EXPECT_TRUE(markdown.starts_with(flowing)) << markdown;
    EXPECT_TRUE(markdown.ends_with(" end\n\nnext"));
}

// HelpText is what the program prints, ManualText renders the manual anew. They must agree byte
// for byte, so a change to the manual that did not reach the built help shows up here.
TEST(ManualTest, TheBuiltHelpIsWhatTheManualSays) {
    EXPECT_EQ(cli::HelpText::footer(), ManualText::helpFooter());
    EXPECT_EQ(cli::HelpText::usage(), ManualText::usage());
}

TEST(ManualTest, HelpLinesStayWithin92Columns) {
    const std::string footer(cli::HelpText::footer());
    for (const std::string& line : linesOf(footer)) {
        // Counts characters rather than bytes: in UTF-8 every byte after the first of a character
        // has the form 10xxxxxx and is left out. An "ö" is C3 B6; B6 & C0 is 80, so it counts as
        // one column.
        const auto columns =
            std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(columns, 92) << line;
    }
    // Each piece joins a heading to the first words below it, so a topic that lands under another
    // heading is noticed as well as one that is missing.
    for (const char* part : {"Options in detail:\n  --check walks", "\n\nErrors:\n  A file",
                             "\n\nExit status:\n  0   when every file was read\n"})
        EXPECT_NE(footer.find(part), std::string::npos) << part;
}

// A backslash before a blank keeps roff from breaking the line there. The blanks inside a pair of
// brackets must have it, those around the brackets must not, so "[--columns N]" always stays
// together while the line can break before and after it.
TEST(ManualTest, RoffSynopsisBreaksOnlyBetweenTheOptionsParts) {
    const std::string synopsis = ManualText::part("synopsis", Format::ManPage);

    EXPECT_EQ(linesOf(synopsis).size(), 2u);
    EXPECT_NE(synopsis.find(" [\\fB\\-\\-columns\\fR\\ \\fIN\\fR] "), std::string::npos) << synopsis;
    // Alternatives are one unit too: the blanks on both sides of the bar are unbreakable.
    EXPECT_NE(synopsis.find(" [\\fB\\-\\-json\\fR\\ |\\ \\fB\\-\\-json\\-lines\\fR] "), std::string::npos);
}

// The check topic names the codes of each severity after its heading and before the next one.
TEST(ManualTest, CheckTopicListsEveryCodeOfTheCheckUnderItsSeverity) {
    const std::string text = ManualText::part("check", Format::Help);
    const std::size_t errors = text.find(" Errors: ");
    const std::size_t warnings = text.find(" Warnings: ");
    const std::size_t info = text.find(" Info: ");
    ASSERT_LT(errors, warnings);
    ASSERT_LT(warnings, info);
    // A heading that is not found gives npos, the largest value, so the two comparisons above
    // already fail when Errors or Warnings is missing. A missing Info would pass both and needs
    // this check.
    ASSERT_NE(info, std::string::npos);
    // The help's lines break between words; the codes and descriptions are looked for in one line.
    std::string flowing;
    // The indentation goes and each line break becomes one blank, so a description split as
    // "(two\n  words)" is found as "(two words)".
    for (const std::string& line : linesOf(text))
        flowing += (flowing.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));

    // The loop below sees only the rows of the table; the equal sizes guard against a code that
    // has no row and would go unnoticed.
    ASSERT_EQ(mpeg::findingCodeTable().size(), mpeg::findingCodes().size());
    for (const mpeg::FindingCode& code : mpeg::findingCodeTable()) {
        // The description in parentheses is part of the search, so a code mentioned elsewhere in
        // the text, or one that begins a longer code, does not count as listed.
        const std::string listed = std::string(code.code) + " (" + std::string(code.description) + ")";
        const std::size_t at = flowing.find(listed);
        ASSERT_NE(at, std::string::npos) << listed;
        // The headings are looked up again because the positions found in the original text no
        // longer fit once the lines are joined.
        const std::size_t headingAt = code.severity == mpeg::Severity::Error     ? flowing.find(" Errors: ")
                                      : code.severity == mpeg::Severity::Warning ? flowing.find(" Warnings: ")
                                                                                 : flowing.find(" Info: ");
        // Info is the last severity, so its section runs to the end of the text.
        const std::size_t nextHeadingAt = code.severity == mpeg::Severity::Error ? flowing.find(" Warnings: ")
                                          : code.severity == mpeg::Severity::Warning ? flowing.find(" Info: ")
                                                                                     : flowing.size();
        EXPECT_GT(at, headingAt) << code.code;
        EXPECT_LT(at, nextHeadingAt) << code.code;
    }
    // A field name with underscores is a literal, not the markup's placeholder.
    EXPECT_NE(ManualText::part("check", Format::ManPage).find("\\fBmain_data_begin\\fR"), std::string::npos);
    // The man page escapes the hyphens of a literal, so the code has to be looked for in its roff
    // spelling.
    EXPECT_NE(ManualText::part("check", Format::ManPage).find("\\fBreservoir\\-underflow\\fR"),
              std::string::npos);
}

// --repair lists every action code of the repair's table with its description, in its order,
// one code to a line of the example, the description beside it.
TEST(ManualTest, RepairListsEveryActionCodeWithItsDescription) {
    const std::string text(Manual::option("--repair").description);
    std::size_t previous = 0;
    for (const mpeg::RepairCodeRow& row : mpeg::repairCodeTable()) {
        // The line break and four blanks tie the name to the start of an example line, and the two
        // blanks after it make sure the name ends there. A mention in running text does not match.
        const std::size_t at = text.find("\n    " + std::string(row.name) + "  ");
        ASSERT_NE(at, std::string::npos) << row.name;
        // Each row must stand behind the one before it, which keeps the list in the order of the
        // table.
        EXPECT_GT(at, previous) << row.name;
        previous = at;
        // The description flows on over lines that are indented to where it begins: read with
        // every run of blanks and line breaks as one blank.
        std::string flowing;
        // Reads on to the next empty line or the end of the text, so the rows that follow this one
        // are collected as well; that is why the check below looks only at the beginning.
        for (std::size_t i = at + 1; i < text.size() && text.compare(i, 2, "\n\n") != 0; ++i) {
            const char c = text[i] == '\n' ? ' ' : text[i];
            // A blank is added only after another character: "    a  b\n       c" becomes "a b c",
            // with no blank in front.
            if (c != ' ' || (!flowing.empty() && flowing.back() != ' '))
                flowing += c;
        }
        // The blank at the end makes the description stop at a word's end, so "cut" would not pass
        // for "cuts". The last row may have nothing behind it, hence the comparison with the
        // whole.
        EXPECT_TRUE(flowing.starts_with(std::string(row.name) + " " + std::string(row.description) + " ") ||
                    flowing == std::string(row.name) + " " + std::string(row.description))
            << flowing;
    }
}

struct LiteralCase {
    const char* label;
    std::string text;
    std::string literal;
};

class HelpSourceLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(HelpSourceLiteralTest, IsTheTextAsCxx) {
    // The second argument is the indentation of every literal after the first, as the case with
    // two lines shows.
    EXPECT_EQ(cli::HelpSource::literal(GetParam().text, "  "), GetParam().literal);
}

// A text that ends with a line break gets no empty literal after it, while an empty text still
// needs one to be valid C++. An octal escape takes at most three digits, so \2371 reads as the
// byte 9F and the digit 1; a hexadecimal escape would go on and swallow the digit.
INSTANTIATE_TEST_SUITE_P(
    Manual, HelpSourceLiteralTest,
    ::testing::Values(LiteralCase{"Empty", "", R"("")"},
                      LiteralCase{"QuotesAndBackslashes", R"(a "b" \n)", R"("a \"b\" \\n")"},
                      LiteralCase{"OneLiteralPerLine", "one\ntwo\n", "\"one\\n\"\n  \"two\\n\""},
                      // Three octal digits, so that the digit after the byte stays a digit.
                      // "ß1": the 1 is \x31.
                      LiteralCase{"BeyondAsciiAsOctal", "\xC3\x9F\x31", R"("\303\2371")"},
                      LiteralCase{"ControlCharacters", "\t\x01\r", R"("\t\001\015")"}),
    ByLabel());

// A document with every part between its markers, each holding `inside`.
std::string markedDocument(Format format, const std::string& inside) {
    // The markers are comments in their format and stand on lines of their own, so `inside` must
    // be empty or end with a line break. The lines around the parts let a test see whether
    // anything outside them was touched.
    std::string document = "before\n";
    for (const std::string& name : ManualText::partNames())
        document += format == Format::Markdown
                        ? "<!-- manual: " + name + " -->\n" + inside + "<!-- end manual -->\nbetween\n"
                        : ".\\\" manual: " + name + "\n" + inside + ".\\\" end manual\nbetween\n";
    return document + "after\n";
}

TEST(ManualTest, GeneratedPartsAreWrittenBetweenTheirMarkersAndThenStay) {
    for (const Format format : {Format::ManPage, Format::Markdown}) {
        const auto written = cli::GeneratedParts::update(markedDocument(format, "old text\n"), format);
        // The second pass works on the result of the first: it must find every part up to date,
        // leave the document as it is and report no change.
        const auto again = cli::GeneratedParts::update(written.document, format);

        // All parts held the old text, so all are reported, in the order of partNames.
        EXPECT_EQ(written.changed, ManualText::partNames());
        EXPECT_EQ(written.document.find("old text"), std::string::npos);
        EXPECT_NE(written.document.find(ManualText::part("errors", format)), std::string::npos);
        EXPECT_TRUE(written.document.starts_with("before\n"));
        EXPECT_TRUE(written.document.ends_with("between\nafter\n"));
        EXPECT_EQ(again.document, written.document);
        EXPECT_TRUE(again.changed.empty());
    }
}

struct BrokenCase {
    const char* label;
    std::string document;
    std::string problem;
};

class BrokenMarkersTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenMarkersTest, AreReported) {
    // The text of the error is checked, not just its type, so the exception is caught here. FAIL
    // covers a document that is accepted without complaint.
    try {
        cli::GeneratedParts::update(GetParam().document, Format::Markdown);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), GetParam().problem);
    }
}

// Removes a part together with both markers; the "between" line behind it stays.
std::string withoutPart(const std::string& document, const std::string& name) {
    const std::string start = "<!-- manual: " + name + " -->\n";
    const std::size_t at = document.find(start);
    const std::string end = "<!-- end manual -->\n";
    // The search begins at the part's own start marker, since all parts share the same end marker
    // and the first one in the document may belong to an earlier part.
    const std::size_t endAt = document.find(end, at);
    return document.substr(0, at) + document.substr(endAt + end.size());
}

// Every part is present once and properly closed, so each case below breaks one rule only and
// cannot be reported for another.
const std::string Complete = markedDocument(Format::Markdown, "");

// Both cases without an end marker first take "signals" out, or the part would be marked twice.
// One runs to the end of the document, the other meets the start of the next part, whose end
// marker must not be taken for its own.
INSTANTIATE_TEST_SUITE_P(
    Manual, BrokenMarkersTest,
    ::testing::Values(
        BrokenCase{"PartMissing", withoutPart(Complete, "signals"), "the part \"signals\" is missing"},
        BrokenCase{"UnknownPart", Complete + "<!-- manual: colours -->\n<!-- end manual -->\n",
                   "the manual has no part \"colours\""},
        BrokenCase{"PartTwice", Complete + "<!-- manual: errors -->\n<!-- end manual -->\n",
                   "the part \"errors\" is marked twice"},
        BrokenCase{"NoEnd", withoutPart(Complete, "signals") + "<!-- manual: signals -->\ntext\n",
                   "the part \"signals\" has no end marker"},
        BrokenCase{"NoEndBeforeTheNextPart", "<!-- manual: signals -->\n" + withoutPart(Complete, "signals"),
                   "the part \"signals\" has no end marker"}),
    ByLabel());

} // namespace
