/*
 * Builds a C++ source file as one string: text() sets the help's footer and usage into a fixed
 * frame, and literal() turns each of them into neighbouring string literals, which the compiler
 * joins into one. literal() sends every byte through escaped(), so quotes and line ends in the
 * manual cannot break the generated code.
 */
#include "cli/manual/HelpSource.h"

#include "cli/manual/ManualText.h"

#include <cstdio>

namespace cli {

namespace {

// One byte inside a C++ string literal.
std::string escaped(char c) {
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    default:
        break;
    }
    // Where char is signed, a byte such as 0xC3 would be negative and print as a far longer octal
    // number; as an unsigned char it gives \303.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return {&c, 1};
    // Three digits always, so that a digit after it cannot lengthen the escape.
    char octal[8];
    // A byte needs at most three octal digits, so backslash, digits and the closing null take five
    // of the eight characters.
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
    return octal;
}

} // namespace

std::string HelpSource::literal(std::string_view text, std::string_view indent) {
    if (text.empty())
        return "\"\"";
    std::string out;
    std::string line = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        line += escaped(text[i]);
        // Breaks only where more text follows, so a final newline leaves no empty literal behind:
        // "a\nb\n" becomes two literals, not three.
        if (text[i] == '\n' && i + 1 < text.size()) {
            // The indent goes before every literal but the first, whose place the caller chooses;
            // text() writes the same indent there itself.
            out.append(line).append("\"\n").append(indent);
            line = "\"";
        }
    }
    return out + line + "\"";
}

std::string HelpSource::text() {
    constexpr std::string_view Indent = "    ";
    return "// Written by mpegheader-cli-manual --help-source from cli/Manual.cpp at build time: edit the\n"
           "// manual there, not this file.\n"
           "#include \"cli/HelpText.h\"\n"
           "\n"
           "namespace cli {\n"
           "\n"
           "namespace {\n"
           "\n"
           "constexpr std::string_view Footer =\n" +
           std::string(Indent) + literal(ManualText::helpFooter(), Indent) +
           ";\n"
           "\n"
           "constexpr std::string_view Usage =\n" +
           std::string(Indent) + literal(ManualText::usage(), Indent) +
           ";\n"
           "\n"
           "} // namespace\n"
           "\n"
           "std::string_view HelpText::footer() {\n"
           "    return Footer;\n"
           "}\n"
           "\n"
           "std::string_view HelpText::usage() {\n"
           "    return Usage;\n"
           "}\n"
           "\n"
           "} // namespace cli\n";
}

} // namespace cli
