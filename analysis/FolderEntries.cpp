/*
 * Lists one folder without descending into it, through the POSIX directory calls; names keep the
 * order readdir gives them, and the handle closes on return.
 */
#include "FolderEntries.h"

#include <dirent.h>
#include <memory>

namespace mpeg {

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

} // namespace mpeg
