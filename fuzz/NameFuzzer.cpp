// libFuzzer target: any bytes as a file name come out of printableName as valid UTF-8 without a
// control character, and the escapes read back to exactly the bytes that went in.
#include "analysis/report/PrintableName.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    check(c >= 'a' && c <= 'f');
    return c - 'a' + 10;
}

// Reads the escapes back: \\, \n, \r, \t and \xHH; every other byte stands for itself.
std::string unescaped(std::string_view shown) {
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            bytes += shown[i];
            continue;
        }
        check(i + 1 < shown.size());
        const char kind = shown[++i];
        if (kind == '\\')
            bytes += '\\';
        else if (kind == 'n')
            bytes += '\n';
        else if (kind == 'r')
            bytes += '\r';
        else if (kind == 't')
            bytes += '\t';
        else {
            check(kind == 'x' && i + 2 < shown.size());
            bytes += static_cast<char>(hexDigit(shown[i + 1]) * 16 + hexDigit(shown[i + 2]));
            i += 2;
        }
    }
    return bytes;
}

// Decodes UTF-8 code point by code point, apart from the code under test, and checks that each
// is the shortest form of a Unicode scalar value that is no control character.
void checkPrintableUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x06 ? 2
                           : (lead >> 4) == 0x0E ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        check(length != 0 && i + static_cast<std::size_t>(length) <= text.size());
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            check((next & 0xC0) == 0x80);
            codePoint = codePoint << 6 | (next & 0x3Fu);
        }
        constexpr std::uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        check(codePoint >= Smallest[length] && codePoint <= 0x10FFFF);
        check(codePoint < 0xD800 || codePoint > 0xDFFF);
        check(codePoint >= 0x20 && codePoint != 0x7F && (codePoint < 0x80 || codePoint > 0x9F));
        i += static_cast<std::size_t>(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string shown = mpeg::printableName(name);

    checkPrintableUtf8(shown);
    check(unescaped(shown) == name);
    return 0;
}
