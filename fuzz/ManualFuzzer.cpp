// libFuzzer target for the manual's renderer and its markers:
// - any bytes as a README or a manual page either are refused for their markers
//   (std::runtime_error) or come out with every part of the manual written between them, and
//   writing them again changes nothing;
// - any bytes as a text in the manual's markup are refused for a mark left open
//   (std::logic_error) or rendered so that no line of roff is a request the renderer did not
//   write (.PP, .nf, .fi) and no line of Markdown starts a block outside the code blocks the
//   renderer fences.
#include "cli/manual/GeneratedParts.h"
#include "cli/manual/ManualText.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Format = cli::ManualText::Format;

void checkMarkers(std::string_view document) {
    for (const Format format : {Format::Markdown, Format::ManPage}) {
        try {
            const cli::GeneratedParts::Result written = cli::GeneratedParts::update(document, format);
            const cli::GeneratedParts::Result again = cli::GeneratedParts::update(written.document, format);
            fuzz::check(again.document == written.document);
            fuzz::check(again.changed.empty());
        } catch (const std::runtime_error&) {
            // Markers that are missing, unknown, doubled or not closed.
        }
    }
}

bool onlyOf(std::string_view text, char c) {
    return !text.empty() && text.find_first_not_of(c) == std::string_view::npos;
}

void checkRoff(const std::string& roff) {
    std::istringstream lines(roff);
    for (std::string line; std::getline(lines, line);) {
        const bool request = line.starts_with('.') || line.starts_with('\'');
        fuzz::check(!request || line == ".PP" || line == ".nf" || line == ".fi");
    }
}

// Whether a Markdown line, its indent taken off, would open a block other than a paragraph:
// a quote, a heading, a list item, a rule or a heading's underline, a fence, a link definition
// or HTML.
bool opensMarkdownBlock(std::string_view line) {
    const std::string_view word = line.substr(0, line.find_first_of(" \t"));
    const std::size_t digits = std::min(word.find_first_not_of("0123456789"), word.size());
    const bool listNumber =
        digits > 0 && digits + 1 == word.size() && (word.back() == '.' || word.back() == ')');
    std::string compact(line);
    std::erase_if(compact, [](char c) { return c == ' ' || c == '\t'; });
    const bool rule =
        (compact.size() >= 3 && (onlyOf(compact, '-') || onlyOf(compact, '_') || onlyOf(compact, '*'))) ||
        onlyOf(compact, '=');
    return line.starts_with('>') || line.starts_with('<') || line.starts_with("~~~") ||
           line.starts_with("```") || (line.starts_with('[') && line.find("]:") != std::string_view::npos) ||
           (word.size() <= 6 && onlyOf(word, '#')) || rule || word == "-" || word == "+" || word == "*" ||
           listNumber;
}

// Markdown ends a line at a carriage return as at a line feed.
std::vector<std::string_view> markdownLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void checkMarkdown(const std::string& markdown) {
    std::size_t fence = 0; // the length of the open fence's backticks; 0 outside a code block
    for (const std::string_view line : markdownLines(markdown)) {
        const std::string_view text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (fence > 0) {
            if (onlyOf(text, '`') && text.size() >= fence)
                fence = 0;
            continue;
        }
        if (onlyOf(text, '`') && text.size() >= 3) {
            fence = text.size();
            continue;
        }
        // Up to three blanks of indent leave a line's meaning; four or a tab would make it code.
        fuzz::check(!line.starts_with("    ") && !line.starts_with('\t'));
        fuzz::check(!opensMarkdownBlock(text));
    }
    fuzz::check(fence == 0);
}

void checkParagraphs(std::string_view text) {
    try {
        checkRoff(cli::ManualText::paragraphs(text, Format::ManPage));
        checkMarkdown(cli::ManualText::paragraphs(text, Format::Markdown));
        cli::ManualText::paragraphs(text, Format::Help);
    } catch (const std::logic_error&) {
        // A ` or _ left open.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkMarkers(input);
    checkParagraphs(input);
    return 0;
}
