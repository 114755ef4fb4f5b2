#pragma once

#include "analysis/io/IoError.h"
#include "cli/NameList.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mpeg {
class InputFile;
}

namespace cli {

// One file to analyse, or a source of names that failed: a folder that cannot be listed or a
// list of names that cannot be read, to be reported under its name like a file that cannot be
// read.
struct NextFile {
    std::string name;
    std::optional<mpeg::IoError> error;
};

// The files of one run, one at a time: the FILE arguments in their order, then the names in the
// list file. When folders are walked, a name that is a folder stands for the files in it.
//
// A walk lists each folder's entries in byte order of their names and goes depth first: the files
// of a subfolder come where the subfolder's name sorts. It takes regular files and symbolic links
// to regular files. It does not follow symbolic links to folders, so a link that points back up
// the tree cannot make it go round; a folder named on the command line or in the list is walked
// even when the name is a link. Devices, pipes and sockets in a folder are left out.
//
// Names are found as they are needed, so a long list or a large tree gives its first file at once.
class FileNames {
public:
    struct Sources {
        std::vector<std::string> files;
        std::optional<std::string> listFile; // "-" for standard input
        char listSeparator = '\n';
        bool walkFolders = false;
    };

    // Standard input is read only when the list file is "-". A stop request ends the list of
    // names (see NameList).
    FileNames(Sources sources, std::istream& standardInput, std::stop_token stop = {});
    ~FileNames();

    FileNames(const FileNames&) = delete;
    FileNames& operator=(const FileNames&) = delete;

    // The next file, or nothing when all have been handed out.
    std::optional<NextFile> next();

    // How many files there are, when that is known before the first one: with FILE arguments
    // only, and no folder walk.
    std::optional<std::size_t> count() const;

private:
    struct Entry {
        std::string path;
        bool folder = false;
    };
    // The entries of a folder of the walk that are still to come, in reverse order.
    using Folder = std::vector<Entry>;

    // The next name from the arguments or the list, before any walk.
    std::optional<NextFile> nextGiven();
    std::optional<NextFile> nextListed();
    // Opens the list file, or standard input for "-"; throws IoError when it cannot be opened.
    void openList();
    void closeList();
    // Lists a folder for the walk; its failure when it cannot be listed.
    std::optional<NextFile> enter(const std::string& folder);

    Sources sources_;
    std::istream& standardInput_;
    std::stop_token stop_;
    std::size_t nextArgument_ = 0;
    bool listOpened_ = false;
    std::unique_ptr<mpeg::InputFile> listFile_;
    std::optional<NameList> list_;
    std::vector<Folder> walk_;
};

} // namespace cli
