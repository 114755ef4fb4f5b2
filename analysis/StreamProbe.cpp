#include "StreamProbe.h"

#include "InputFile.h"

namespace mpeg {

// Not written yet: opens the file, so that its errors are those of the other commands, and
// finds nothing.
StreamInfo probeStream(const std::string& fileName, const std::stop_token& /*stop*/) {
    InputFile file(fileName);
    file.close();
    return {};
}

} // namespace mpeg
