/*
 * Keeps one header in globals: ReadHeaderBytes fills HeaderBuffer, then DecodeHeader derives
 * fields, texts and sync flag from it, overwriting the previous result.
 */
#include "analysis/form/HeaderDecoder.h"

#include <utility>

namespace mpeg {

HeaderBytes HeaderBuffer{};
FrameFields HeaderFields{};
FrameTexts HeaderTexts{};
bool SyncOk = false;

void ReadHeaderBytes(const std::string& fileName, WaitForData waitForData) {
    HeaderBuffer = readHeaderFile(fileName, std::move(waitForData));
}

void DecodeHeader() {
    FrameHeader header = decodeFrameHeader(HeaderBuffer);
    HeaderFields = header.fields;
    HeaderTexts = std::move(header.texts);
    SyncOk = header.syncOk;
}

// Reflects the last DecodeHeader, not bytes read since.
std::string BitrateIndexText() {
    return std::to_string(HeaderFields.BitrateIndex);
}

} // namespace mpeg
