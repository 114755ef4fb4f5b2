// libFuzzer target: any bytes as a README or a manual page either are refused for their markers
// (std::runtime_error) or come out with every part of the manual written between them, and
// writing them again changes nothing.
#include "cli/manual/GeneratedParts.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    for (const cli::ManualText::Format format :
         {cli::ManualText::Format::Markdown, cli::ManualText::Format::ManPage}) {
        try {
            const cli::GeneratedParts::Result written = cli::GeneratedParts::update(document, format);
            const cli::GeneratedParts::Result again = cli::GeneratedParts::update(written.document, format);
            fuzz::check(again.document == written.document);
            fuzz::check(again.changed.empty());
        } catch (const std::runtime_error&) {
            // Markers that are missing, unknown, doubled or not closed.
        }
    }
    return 0;
}
