#include "analysis/report/PrintableName.h"

#include <cstddef>
#include <cstdint>

namespace mpeg {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it does not start with
// one: no overlong forms, no UTF-16 surrogates (U+D800 to U+DFFF), nothing beyond U+10FFFF.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) {
        return static_cast<std::uint8_t>(text[i]);
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The range of the second byte, which rules out overlong forms, surrogates and values past
    // U+10FFFF; every other continuation byte lies in 0x80 to 0xBF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

void appendHexEscape(std::string& out, std::uint8_t byte) {
    constexpr std::string_view Digits = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 0x0F];
}

void appendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            appendHexEscape(out, static_cast<std::uint8_t>(c));
        }
    }
}

// U+0080 to U+009F, written 0xC2 0x80 to 0xC2 0x9F: some terminals take them as controls (0x9B
// starts a sequence like ESC [).
bool isC1Control(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<std::uint8_t>(sequence[0]) == 0xC2 &&
           static_cast<std::uint8_t>(sequence[1]) <= 0x9F;
}

} // namespace

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        const std::size_t length = sequenceLength(name);
        const std::string_view sequence = name.substr(0, length == 0 ? 1 : length);
        const auto first = static_cast<std::uint8_t>(sequence[0]);
        if (first == '\\')
            out += "\\\\";
        else if (length == 0 || first < 0x20 || first == 0x7F || isC1Control(sequence))
            appendEscaped(out, sequence);
        else
            out += sequence;
        name.remove_prefix(sequence.size());
    }
    return out;
}

} // namespace mpeg
