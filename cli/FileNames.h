#pragma once

#include "analysis/io/IoError.h"
#include "cli/NameList.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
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
    // Where a file found in a folder of the walk stands below the folder that was named
    // ("CD1/track01.mp3"); empty for a file that was named itself.
    std::string place;
};

// Whether a name stands for a folder, itself or through a symbolic link; a name that holds a NUL
// byte names none.
bool isFolder(const std::string& name);

// Whether a file's name says it holds MPEG audio: it ends in .mp3, .mp2, .mp1, .mpa or .mpga, in
// any case.
bool isMpegAudioName(std::string_view name);

// Whether a name is that of a backup a repair in place leaves beside the file (NAME.orig).
bool isBackupName(std::string_view name);

// The files of one run, one at a time: the FILE arguments in their order, then the names in the
// list file. When folders are walked, a name that is a folder stands for the files in it.
//
// A walk lists each folder's entries in byte order of their names and goes depth first: the files
// of a subfolder come where the subfolder's name sorts. It takes regular files and symbolic links
// to regular files, and of them those named as MPEG audio (isMpegAudioName), or all with
// `allFiles`; never a backup that a repair in place left (NAME.orig). It does not follow symbolic
// links to folders, so a link that points back up the tree cannot make it go round; a folder named
// on the command line or in the list is walked even when the name is a link. Devices, pipes and
// sockets in a folder are left out. A file named on the command line or in the list is taken
// whatever its name.
//
// Names are found as they are needed, so a long list or a large tree gives its first file at once.
class FileNames {
public:
    struct Sources {
        std::vector<std::string> files;
        std::optional<std::string> listFile; // "-" for standard input
        char listSeparator = '\n';
        bool walkFolders = false;
        bool allFiles = false; // the walk takes every file, not only MPEG audio by name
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
        std::string place; // below the folder that was named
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
    // Lists a folder for the walk; its failure when it cannot be listed. `place` is where it
    // stands below the folder that was named (empty for that one).
    std::optional<NextFile> enter(const std::string& folder, const std::string& place);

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
