#pragma once

#include "analysis/format/FrameHeader.h"
#include "analysis/io/InputFile.h"

#include <string>

namespace mpeg {

// The decoder's state for the window: the bytes last read, and the fields, texts and sync flag
// of the last decode. They live for the whole run and keep their values between decodes, so a
// failed read leaves on show what the previous one produced.
extern HeaderBytes HeaderBuffer;
extern FrameFields HeaderFields;
extern FrameTexts HeaderTexts;
extern bool SyncOk;

// Reads the first four bytes of the named file into HeaderBuffer; throws IoError (and changes
// nothing) when the file cannot be opened or read, or holds fewer than four bytes. A pipe that
// has sent nothing yet is waited for as InputFile describes for `waitForData`; ReadAbandoned,
// when that gives up, changes nothing either.
void ReadHeaderBytes(const std::string& fileName, WaitForData waitForData = {});

// Decodes HeaderBuffer into HeaderFields, HeaderTexts and SyncOk; cannot fail.
void DecodeHeader();

// The bitrate index of the last decode as a decimal ("0" to "15").
std::string BitrateIndexText();

} // namespace mpeg
