// libFuzzer target: any four bytes decode to thirteen texts, and the sync flag says exactly
// whether the twelve sync bits are all set.
#include "analysis/format/FrameHeader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return -1;
    const mpeg::HeaderBytes bytes{data[0], data[1], data[2], data[3]};
    const mpeg::FrameHeader header = mpeg::decodeFrameHeader(bytes);

    for (const std::string& text : header.texts)
        if (text.empty())
            std::abort();
    const bool syncBits = data[0] == 0xFF && (data[1] & 0xF0) == 0xF0;
    if (header.syncOk != syncBits || (header.text(mpeg::HeaderText::Sync) == "Sync ok") != syncBits)
        std::abort();
    return 0;
}
