#pragma once

#include <string>
#include <vector>

namespace mpeg {

// The names in a folder, byte for byte as the file system holds them ("." and ".." left out);
// empty when the folder cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

} // namespace mpeg
