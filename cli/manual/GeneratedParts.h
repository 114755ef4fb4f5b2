#pragma once

#include "cli/manual/ManualText.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The parts of a document (the manual page, the README) that come from Manual. Each stands
// between two marker lines, which stay as they are; the manual page marks them with comments,
// the README with HTML comments, which Markdown does not show:
//
//   .\" manual: options                <!-- manual: options -->
//   ...                                ...
//   .\" end manual                     <!-- end manual -->
//
// Every part of ManualText::partNames() stands in the document once.
class GeneratedParts {
public:
    struct Result {
        std::string document;
        // The names of the parts whose text changed, in the order of the document.
        std::vector<std::string> changed;
    };

    // The document with every part as the manual renders it now, for a manual page or a README
    // as `format` says. Throws std::runtime_error when the markers are wrong: a part the manual
    // does not have, a part missing or marked twice, a start without its end.
    static Result update(std::string_view document, ManualText::Format format);
};

} // namespace cli
