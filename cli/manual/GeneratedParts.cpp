/*
 * Copies a document line by line and, after each start marker, puts freshly rendered text in place
 * of what stood before the end marker. Everything outside the parts, the start markers included,
 * is taken over byte for byte. Any marker error throws before the result is returned, so a caller
 * never gets a half-updated document.
 */
#include "cli/manual/GeneratedParts.h"

#include <algorithm>
#include <stdexcept>

namespace cli {

namespace {

struct Markers {
    std::string_view startBefore; // the start marker: startBefore NAME startAfter
    std::string_view startAfter;
    std::string_view end;
};

Markers markersOf(ManualText::Format format) {
    if (format == ManualText::Format::Markdown)
        return {"<!-- manual: ", " -->", "<!-- end manual -->"};
    // With startAfter empty, the name runs to the end of the line.
    return {".\\\" manual: ", "", ".\\\" end manual"};
}

// The name of the part that `line` starts, or nothing.
std::string_view startedPart(std::string_view line, const Markers& markers) {
    // The length test rejects a marker without a name. In Markdown one blank can then satisfy both
    // the start and the end test: 16 characters, where the two markers need 13 + 4.
    if (!line.starts_with(markers.startBefore) || !line.ends_with(markers.startAfter) ||
        line.size() <= markers.startBefore.size() + markers.startAfter.size())
        return {};
    return line.substr(markers.startBefore.size(),
                       line.size() - markers.startBefore.size() - markers.startAfter.size());
}

// The text between the markers: in Markdown with an empty line on either side, so that the
// comments stand apart from lists and code blocks.
std::string framed(const std::string& text, ManualText::Format format) {
    if (format == ManualText::Format::Markdown)
        return "\n" + text + "\n\n";
    return text + "\n";
}

} // namespace

GeneratedParts::Result GeneratedParts::update(std::string_view document, ManualText::Format format) {
    const Markers markers = markersOf(format);
    const std::vector<std::string> names = ManualText::partNames();
    std::vector<std::string> seen;
    Result result;
    std::size_t position = 0;
    while (position < document.size()) {
        // A last line without a newline makes find return npos, which min turns into the
        // document's size.
        const std::size_t lineEnd = std::min(document.find('\n', position), document.size());
        const std::string_view line = document.substr(position, lineEnd - position);
        result.document.append(document.substr(position, std::min(lineEnd + 1, document.size()) - position));
        position = lineEnd + 1;
        const std::string name(startedPart(line, markers));
        if (name.empty())
            continue;
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw std::runtime_error("the manual has no part \"" + name + "\"");
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw std::runtime_error("the part \"" + name + "\" is marked twice");
        seen.push_back(name);

        const std::string endLine = "\n" + std::string(markers.end) + "\n";
        // The search starts at the newline that ends the start marker, so an end marker on the
        // very next line is found and the part may be empty.
        const std::size_t endBefore = document.find(endLine, position - 1);
        const std::size_t nextStart = document.find("\n" + std::string(markers.startBefore), position - 1);
        // Another start marker before the end marker means that the end found belongs to a later
        // part. When no start follows, nextStart is npos, the largest value, and the comparison is
        // false.
        if (endBefore == std::string_view::npos || nextStart < endBefore)
            throw std::runtime_error("the part \"" + name + "\" has no end marker");
        // Skips the newline before the end marker, so the old text includes its last newline, as
        // the text from framed() does.
        const std::size_t end = endBefore + 1;
        const std::string text = framed(ManualText::part(name, format), format);
        if (document.substr(position, end - position) != text)
            result.changed.push_back(name);
        result.document.append(text).append(markers.end).append("\n");
        // endLine counts both of its newlines, so copying resumes on the line after the end
        // marker: in a manual page, endBefore 100 gives 100 + 16 = 116.
        position = endBefore + endLine.size();
    }
    for (const std::string& name : names)
        if (std::find(seen.begin(), seen.end(), name) == seen.end())
            throw std::runtime_error("the part \"" + name + "\" is missing");
    return result;
}

} // namespace cli
