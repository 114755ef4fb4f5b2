#include "cli/manual/ManualText.h"

#include "cli/Manual.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <span>
#include <stdexcept>

namespace cli {

namespace {

using Format = ManualText::Format;

constexpr std::string_view ProgramName = "mpegheader-cli";
// The help's lines are filled to this many characters; roff and Markdown fill their own.
constexpr std::size_t HelpWidth = 92;
// The usage line breaks between options where the options alone would pass this many
// characters, whatever stands before them.
constexpr std::size_t SynopsisWidth = 72;
constexpr std::string_view HelpIndent = "  ";
// Where the meaning of an exit status begins in the help: after the widest status, "130 ".
constexpr std::size_t StatusColumn = 4;

// What separates words: tabs and carriage returns as blanks do (see wordsOf).
constexpr std::string_view Blanks = " \t\r\v\f";

enum class Style { Plain, Literal, Placeholder };

struct Piece {
    std::string_view text;
    Style style;
};

// A text's paragraph: flowing text, its lines joined by blanks, or an example kept line by line.
struct Paragraph {
    bool example = false;
    std::string text;
    std::vector<std::string_view> lines;
};

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + separator.size();
    }
}

std::vector<Paragraph> paragraphsOf(std::string_view text) {
    std::vector<Paragraph> paragraphs;
    for (const std::string_view block : split(text, "\n\n")) {
        Paragraph paragraph;
        paragraph.lines = split(block, "\n");
        paragraph.example = std::all_of(paragraph.lines.begin(), paragraph.lines.end(),
                                        [](std::string_view line) { return line.starts_with("    "); });
        for (const std::string_view line : paragraph.lines)
            paragraph.text.append(paragraph.text.empty() ? "" : " ").append(line);
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

// `...` is literal, _..._ a placeholder; nothing nests.
std::vector<Piece> piecesOf(std::string_view text) {
    std::vector<Piece> pieces;
    Style style = Style::Plain;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool opens = style == Style::Plain && (c == '`' || c == '_');
        const bool closes =
            (style == Style::Literal && c == '`') || (style == Style::Placeholder && c == '_');
        if (!opens && !closes)
            continue;
        pieces.push_back({text.substr(start, i - start), style});
        style = closes ? Style::Plain : c == '`' ? Style::Literal : Style::Placeholder;
        start = i + 1;
    }
    if (style != Style::Plain)
        throw std::logic_error("the manual's markup leaves a ` or _ open in: " + std::string(text));
    pieces.push_back({text.substr(start), style});
    return pieces;
}

bool isAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point of the UTF-8 sequence at `text[i]`, and its length in bytes.
std::pair<std::uint32_t, std::size_t> codePointAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k]));
    };
    const std::uint32_t lead = byte(i);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > text.size())
        return {lead, 1};
    std::uint32_t point = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k)
        point = point << 6 | (byte(i + k) & 0x3Fu);
    return {point, length};
}

// Roff text: a backslash as \e, a character beyond ASCII as \[uXXXX], and a hyphen as the
// minus sign \- that options and commands are typed with, except between two letters or digits
// of running text ("E/A-Fehler").
std::string escapeRoff(std::string_view text, bool allDashes) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const auto [point, length] = codePointAt(text, i);
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(point));
            out += name;
            i += length;
            continue;
        }
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (allDashes || i == 0 || i + 1 == text.size() || !isAlphanumeric(text[i - 1]) ||
                              !isAlphanumeric(text[i + 1])))
            out += "\\-";
        else
            out += c;
        ++i;
    }
    return out;
}

std::string escapeMarkdown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '*' || c == '<')
            out += '\\';
        out += c;
    }
    return out;
}

std::string render(const Piece& piece, Format format) {
    switch (format) {
    case Format::Help:
        return std::string(piece.text);
    case Format::ManPage:
        if (piece.style == Style::Plain)
            return escapeRoff(piece.text, false);
        return (piece.style == Style::Literal ? "\\fB" : "\\fI") + escapeRoff(piece.text, true) + "\\fR";
    case Format::Markdown:
        // Marks around nothing but blanks mean nothing to Markdown, and would leave backticks or
        // underscores that could start a code block or make a rule ("____").
        if (piece.style == Style::Plain || piece.text.find_first_not_of(Blanks) == std::string_view::npos)
            return escapeMarkdown(piece.text);
        return piece.style == Style::Literal ? "`" + std::string(piece.text) + "`"
                                             : "_" + std::string(piece.text) + "_";
    }
    return {};
}

std::string rendered(std::string_view text, Format format) {
    std::string out;
    for (const Piece& piece : piecesOf(text))
        out += render(piece, format);
    return out;
}

// The rendered words of a paragraph. Tabs and carriage returns separate words as blanks do: at
// the start of a line of the help they would break its indent, in Markdown they would indent a
// code block or end the line.
std::vector<std::string> wordsOf(std::string_view text, Format format) {
    const std::string line = rendered(text, format);
    std::vector<std::string> words;
    for (std::size_t start = line.find_first_not_of(Blanks); start != std::string::npos;) {
        const std::size_t end = std::min(line.find_first_of(Blanks, start), line.size());
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(Blanks, end);
    }
    return words;
}

// Characters as a terminal counts them: UTF-8 continuation bytes take no column.
std::size_t columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Where a backslash keeps a word at the start of a Markdown line from starting a block, or npos
// for a word that starts none: a list ("-", "+", "1.", "2)": before the dot or bracket), a quote
// (">"), a heading ("#"), a rule or a heading's underline ("---", "==="), a fenced code block
// ("~~~") or a link definition ("[a]: b", which Markdown would not show). An asterisk and an
// angle bracket are escaped wherever they stand.
std::size_t markdownBlockMark(std::string_view word) {
    const bool listNumber =
        word.size() >= 2 && (word.back() == '.' || word.back() == ')') &&
        std::all_of(word.begin(), word.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
    if (listNumber)
        return word.size() - 1;
    constexpr std::string_view BlockStarts = "-+>#=~[";
    return !word.empty() && BlockStarts.find(word.front()) != std::string_view::npos ? 0
                                                                                     : std::string_view::npos;
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator = "\n") {
    std::string out;
    for (const std::string& line : lines)
        out.append(out.empty() ? "" : separator).append(line);
    return out;
}

// A paragraph's words on one line, as roff and Markdown take it: they fill it themselves. When
// the line starts with its first word, that word cannot make it a roff control line ("." or "'"
// first) or a Markdown block: it is escaped with roff's zero-width \& or Markdown's backslash
// ("1\.", "\-").
std::string paragraphLine(std::string_view text, Format format, bool startsLine) {
    std::vector<std::string> words = wordsOf(text, format);
    if (words.empty())
        return {};
    std::string& first = words.front();
    if (startsLine && format == Format::ManPage && (first.starts_with('.') || first.starts_with('\'')))
        first.insert(0, "\\&");
    if (startsLine && format == Format::Markdown) {
        const std::size_t mark = markdownBlockMark(first);
        if (mark != std::string_view::npos)
            first.insert(mark, "\\");
    }
    return joined(words, " ");
}

// Fills the words into help lines of at most HelpWidth characters where the words allow; the
// first line begins with `firstPrefix`, the others with `prefix`.
std::vector<std::string> fill(const std::vector<std::string>& words, std::string_view firstPrefix,
                              std::string_view prefix) {
    std::vector<std::string> lines;
    std::string line(firstPrefix);
    bool lineHasWord = false;
    for (const std::string& word : words) {
        if (lineHasWord && columns(line) + 1 + columns(word) > HelpWidth) {
            lines.push_back(line);
            line = prefix;
            lineHasWord = false;
        }
        line.append(lineHasWord ? " " : "").append(word);
        lineHasWord = true;
    }
    lines.push_back(line);
    return lines;
}

// A fence of backticks longer than any run of them in the example's lines, so that no line of
// the example can close it.
std::string fenceFor(const std::vector<std::string_view>& lines) {
    std::size_t longest = 0;
    for (const std::string_view line : lines)
        for (std::size_t run = 0, i = 0; i < line.size(); ++i) {
            run = line[i] == '`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    return fence;
}

void append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

template <typename Function>
std::vector<std::string> mapped(const std::vector<std::string_view>& items, Function function) {
    std::vector<std::string> out;
    out.reserve(items.size());
    std::transform(items.begin(), items.end(), std::back_inserter(out), function);
    return out;
}

// A manual page's definition or sentence begins with a capital.
std::string capitalised(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out.front() >= 'a' && out.front() <= 'z')
        out.front() = static_cast<char>(out.front() - 'a' + 'A');
    return out;
}

// Plain text: paragraphs indented by `indent`, an empty line between them; the first begins with
// `lead`.
std::string helpParagraphs(std::string_view text, std::string_view lead, std::string_view indent) {
    std::vector<std::string> lines;
    const std::string firstPrefix = std::string(indent) + std::string(lead);
    for (const Paragraph& paragraph : paragraphsOf(text)) {
        if (!lines.empty())
            lines.emplace_back();
        if (!paragraph.example) {
            append(lines,
                   fill(wordsOf(paragraph.text, Format::Help), lines.empty() ? firstPrefix : indent, indent));
            continue;
        }
        if (lines.empty() && !lead.empty())
            lines.push_back(firstPrefix);
        append(lines, mapped(paragraph.lines, [indent](std::string_view line) {
                   return std::string(indent) + std::string(line);
               }));
    }
    return joined(lines);
}

// Roff: paragraphs with `separator` (.PP, or .IP inside a definition) between them; examples
// as they stand (.nf).
std::string roffParagraphs(std::string_view text, std::string_view separator) {
    std::vector<std::string> lines;
    for (const Paragraph& paragraph : paragraphsOf(text)) {
        if (!lines.empty())
            lines.emplace_back(separator);
        if (!paragraph.example) {
            lines.push_back(paragraphLine(paragraph.text, Format::ManPage, true));
            continue;
        }
        lines.emplace_back(".nf");
        append(lines, mapped(paragraph.lines, [](std::string_view line) { return escapeRoff(line, true); }));
        lines.emplace_back(".fi");
    }
    return joined(lines);
}

// Markdown: the first paragraph begins with `lead` ("- `--scan` "), the others are indented by
// `indent`, so that they stay in a list's item; examples are fenced.
std::string markdownParagraphs(std::string_view text, std::string_view lead, std::string_view indent) {
    std::vector<std::string> lines;
    for (const Paragraph& paragraph : paragraphsOf(text)) {
        const bool first = lines.empty();
        if (!first)
            lines.emplace_back();
        if (!paragraph.example) {
            const bool leads = first && !lead.empty();
            lines.push_back(std::string(leads ? lead : indent) +
                            paragraphLine(paragraph.text, Format::Markdown, !leads));
            continue;
        }
        if (first && !lead.empty())
            lines.emplace_back(lead);
        const std::string fence = std::string(indent) + fenceFor(paragraph.lines);
        lines.push_back(fence);
        append(lines, mapped(paragraph.lines, [indent](std::string_view line) {
                   return std::string(indent) + std::string(line.substr(4));
               }));
        lines.push_back(fence);
    }
    return joined(lines);
}

// An option's names and value as its entry starts: "-r, --recursive", "--columns N".
std::string heading(const Manual::Option& option, Format format) {
    std::string out;
    const std::vector<std::string_view> names = split(option.names, ",");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const std::string value = last && !option.argument.empty() ? " " + std::string(option.argument) : "";
        out += i == 0 ? "" : ", ";
        switch (format) {
        case Format::Help:
            out += std::string(names[i]) + value;
            break;
        case Format::ManPage:
            out += "\\fB" + escapeRoff(names[i], true) + "\\fR";
            if (!value.empty())
                out += " \\fI" + std::string(option.argument) + "\\fR";
            break;
        case Format::Markdown:
            out += "`" + std::string(names[i]) + value + "`";
            break;
        }
    }
    return out;
}

// The options' parts of the usage line, in lines of at most SynopsisWidth characters.
std::vector<std::vector<std::string_view>> synopsisLines() {
    std::vector<std::vector<std::string_view>> lines(1);
    std::size_t width = 0;
    for (const Manual::Option& option : Manual::options()) {
        if (option.synopsis.empty())
            continue;
        const std::size_t partWidth = columns(rendered(option.synopsis, Format::Help));
        if (!lines.back().empty() && width + 1 + partWidth > SynopsisWidth) {
            lines.emplace_back();
            width = 0;
        }
        width += (lines.back().empty() ? 0 : 1) + partWidth;
        lines.back().push_back(option.synopsis);
    }
    return lines;
}

// The usage as plain text: the program's name, then the options' parts, later lines aligned
// under the first.
std::string plainSynopsis(std::string_view before) {
    std::vector<std::string> lines;
    const std::string indent(columns(before), ' ');
    for (const auto& parts : synopsisLines()) {
        const std::vector<std::string> renderedParts =
            mapped(parts, [](std::string_view part) { return rendered(part, Format::Help); });
        lines.push_back((lines.empty() ? std::string(before) : indent) + joined(renderedParts, " "));
    }
    return joined(lines);
}

// The options' parts of the usage in roff, on one line that roff fills; the blanks inside a part
// do not break ("[--columns N]" stays whole).
std::string roffSynopsis() {
    std::vector<std::string> parts;
    for (const Manual::Option& option : Manual::options()) {
        if (option.synopsis.empty())
            continue;
        std::string part;
        for (const char c : rendered(option.synopsis, Format::ManPage))
            part.append(c == ' ' ? "\\ " : std::string(1, c));
        parts.push_back(std::move(part));
    }
    return joined(parts, " ");
}

std::string synopsisPart(Format format) {
    switch (format) {
    case Format::Help:
        return plainSynopsis("Usage: " + std::string(ProgramName) + " ");
    case Format::ManPage:
        return ".B " + std::string(ProgramName) + "\n" + roffSynopsis();
    case Format::Markdown:
        return "```sh\n" + plainSynopsis(std::string(ProgramName) + " ") + "\n```";
    }
    return {};
}

std::string optionsPart(Format format) {
    std::vector<std::string> entries;
    for (const Manual::Option& option : Manual::options()) {
        switch (format) {
        case Format::Help:
            entries.push_back(helpParagraphs(option.description, heading(option, format) + " ", HelpIndent));
            break;
        case Format::ManPage:
            entries.push_back(".TP\n" + heading(option, format) + "\n" +
                              roffParagraphs(capitalised(option.description), ".IP"));
            break;
        case Format::Markdown:
            entries.push_back(
                markdownParagraphs(option.description, "- " + heading(option, format) + " ", "  "));
            break;
        }
    }
    if (format == Format::Help)
        return "Options in detail:\n" + joined(entries, "\n\n");
    return joined(entries);
}

// A bar inside a Markdown table's cell would end the cell.
std::string tableCell(std::string_view text) {
    std::string cell;
    for (const char c : text)
        cell.append(c == '|' ? "\\|" : std::string(1, c));
    return cell;
}

std::string exitStatusPart(Format format) {
    std::vector<std::string> lines;
    if (format == Format::Markdown)
        lines = {"| exit status | |", "|---|---|"};
    for (const Manual::ExitStatus& exit : Manual::exitStatuses()) {
        const std::string status = std::to_string(exit.status);
        switch (format) {
        case Format::Help: {
            const std::string firstPrefix =
                std::string(HelpIndent) + status +
                std::string(StatusColumn - std::min(StatusColumn - 1, status.size()), ' ');
            append(lines, fill(wordsOf(exit.meaning, format), firstPrefix,
                               std::string(HelpIndent.size() + StatusColumn, ' ')));
            break;
        }
        case Format::ManPage:
            lines.push_back(".TP\n.B " + status + "\n" +
                            roffParagraphs(capitalised(exit.meaning) + ".", ".IP"));
            break;
        case Format::Markdown:
            lines.push_back("| " + status + " | " + tableCell(rendered(exit.meaning, format)) + " |");
            break;
        }
    }
    return (format == Format::Help ? "Exit status:\n" : "") + joined(lines);
}

std::string topicPart(const Manual::Topic& topic, Format format) {
    switch (format) {
    case Format::Help:
        return std::string(topic.title) + ":\n" + helpParagraphs(topic.text, "", HelpIndent);
    case Format::ManPage:
        return roffParagraphs(topic.text, ".PP");
    case Format::Markdown:
        return markdownParagraphs(topic.text, "**" + std::string(topic.title) + ".** ", "");
    }
    return {};
}

} // namespace

std::string ManualText::usage() {
    return synopsisPart(Format::Help) + "\nTry '" + std::string(ProgramName) +
           " --help' for more information.\n";
}

std::string ManualText::helpFooter() {
    std::string footer = part("options", Format::Help);
    for (const Manual::Topic& topic : Manual::topics())
        footer += "\n\n" + topicPart(topic, Format::Help);
    return footer + "\n\n" + part("exit-status", Format::Help) + "\n";
}

std::vector<std::string> ManualText::partNames() {
    std::vector<std::string> names{"synopsis", "options"};
    for (const Manual::Topic& topic : Manual::topics())
        names.emplace_back(topic.id);
    names.emplace_back("exit-status");
    return names;
}

std::string ManualText::part(std::string_view name, Format format) {
    if (name == "synopsis")
        return synopsisPart(format);
    if (name == "options")
        return optionsPart(format);
    if (name == "exit-status")
        return exitStatusPart(format);
    const std::span<const Manual::Topic> topics = Manual::topics();
    const auto topic =
        std::find_if(topics.begin(), topics.end(), [name](const Manual::Topic& t) { return t.id == name; });
    if (topic != topics.end())
        return topicPart(*topic, format);
    throw std::invalid_argument("the manual has no part " + std::string(name));
}

std::string ManualText::paragraphs(std::string_view text, Format format) {
    switch (format) {
    case Format::Help:
        return helpParagraphs(text, "", HelpIndent);
    case Format::ManPage:
        return roffParagraphs(text, ".PP");
    case Format::Markdown:
        return markdownParagraphs(text, "", "");
    }
    return {};
}

} // namespace cli
