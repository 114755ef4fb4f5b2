#include "cli/FileNames.h"

#include "analysis/io/InputFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <istream>
#include <system_error>
#include <utility>

namespace cli {

namespace {

namespace fs = std::filesystem;

// The endings of the names that the walk takes for MPEG audio, in lower case: Layer III, II and I,
// and the two the MIME type audio/mpeg goes with.
constexpr std::array<std::string_view, 5> MpegAudioExtensions{"mp3", "mp2", "mp1", "mpa", "mpga"};

// The error number and message of a folder that cannot be listed, as a file that cannot be
// opened for the same reason would get.
mpeg::IoError folderError(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return mpeg::IoError(mpeg::IoError::AccessDenied);
    if (error == std::errc::no_such_file_or_directory)
        return mpeg::IoError(mpeg::IoError::FileNotFound);
    if (error == std::errc::not_a_directory)
        return mpeg::IoError(mpeg::IoError::PathNotFound);
    if (error == std::errc::too_many_files_open || error == std::errc::too_many_files_open_in_system)
        return mpeg::IoError(mpeg::IoError::TooManyOpenFiles);
    return mpeg::IoError::fromErrno(error.value());
}

// Whether the walk takes an entry as a file, as a folder to go into, or not at all.
enum class Kind { File, Folder, Other };

Kind kindOf(const fs::directory_entry& entry) {
    std::error_code error;
    if (entry.is_symlink(error))
        return entry.is_regular_file(error) ? Kind::File : Kind::Other;
    if (entry.is_directory(error))
        return Kind::Folder;
    return entry.is_regular_file(error) ? Kind::File : Kind::Other;
}

// Reads from a stream what it has, waiting only for the first byte: a name is taken as soon as
// its line is complete, not when a whole piece has arrived.
std::size_t readSomeOf(std::istream& stream, char* destination, std::size_t count) {
    std::streambuf* buffer = stream.rdbuf();
    if (buffer == nullptr || buffer->sgetc() == std::char_traits<char>::eof())
        return 0;
    const auto available = static_cast<std::size_t>(std::max<std::streamsize>(buffer->in_avail(), 1));
    return static_cast<std::size_t>(
        buffer->sgetn(destination, static_cast<std::streamsize>(std::min(available, count))));
}

} // namespace

bool isFolder(const std::string& name) {
    // A name that holds a NUL byte names no file and no folder; the system would take its beginning.
    if (name.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    return fs::is_directory(name, error);
}

bool isMpegAudioName(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot + 1));
    // ASCII only: a locale's idea of case has no place in a file's name.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(MpegAudioExtensions.begin(), MpegAudioExtensions.end(), extension) !=
           MpegAudioExtensions.end();
}

bool isBackupName(std::string_view name) {
    return name.ends_with(".orig");
}

FileNames::FileNames(Sources sources, std::istream& standardInput, std::stop_token stop)
    : sources_(std::move(sources))
    , standardInput_(standardInput)
    , stop_(std::move(stop)) {}

FileNames::~FileNames() = default;

std::optional<std::size_t> FileNames::count() const {
    if (sources_.walkFolders || sources_.listFile)
        return std::nullopt;
    return sources_.files.size();
}

std::optional<NextFile> FileNames::next() {
    for (;;) {
        if (!walk_.empty()) {
            Folder& folder = walk_.back();
            if (folder.empty()) {
                walk_.pop_back();
                continue;
            }
            Entry entry = std::move(folder.back());
            folder.pop_back();
            if (!entry.folder)
                return NextFile{std::move(entry.path), std::nullopt, std::move(entry.place)};
            if (auto failure = enter(entry.path, entry.place))
                return failure;
            continue;
        }
        std::optional<NextFile> given = nextGiven();
        if (!given || given->error || !sources_.walkFolders || !isFolder(given->name))
            return given;
        if (auto failure = enter(given->name, {}))
            return failure;
    }
}

std::optional<NextFile> FileNames::nextGiven() {
    if (nextArgument_ < sources_.files.size())
        return NextFile{sources_.files[nextArgument_++], std::nullopt, {}};
    if (!sources_.listFile)
        return std::nullopt;
    return nextListed();
}

std::optional<NextFile> FileNames::nextListed() {
    try {
        if (!std::exchange(listOpened_, true))
            openList();
        if (list_)
            if (std::optional<std::string> name = list_->next())
                return NextFile{std::move(*name), std::nullopt, {}};
    } catch (const mpeg::IoError& error) {
        // The list ends here; the names before the failure have been handed out.
        closeList();
        return NextFile{*sources_.listFile, error, {}};
    }
    closeList();
    return std::nullopt;
}

void FileNames::openList() {
    NameList::ReadSome readSome;
    if (*sources_.listFile == "-") {
        readSome = [&input = standardInput_](char* destination, std::size_t count) {
            return readSomeOf(input, destination, count);
        };
    } else {
        listFile_ = std::make_unique<mpeg::InputFile>(*sources_.listFile);
        readSome = [&file = *listFile_](char* destination, std::size_t count) {
            return file.readSome(reinterpret_cast<std::uint8_t*>(destination), count);
        };
    }
    list_.emplace(std::move(readSome), sources_.listSeparator, stop_);
}

void FileNames::closeList() {
    list_.reset();
    listFile_.reset();
}

std::optional<NextFile> FileNames::enter(const std::string& folder, const std::string& place) {
    std::error_code error;
    std::vector<std::pair<std::string, Kind>> names;
    for (fs::directory_iterator entries(folder, error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
        const Kind kind = kindOf(*entries);
        std::string name = entries->path().filename().string();
        if (kind == Kind::File && (isBackupName(name) || (!sources_.allFiles && !isMpegAudioName(name))))
            continue;
        if (kind != Kind::Other)
            names.emplace_back(std::move(name), kind);
    }
    if (error)
        return NextFile{folder, folderError(error), {}};

    // Last first, so that the next entry is taken from the back. std::string compares as unsigned
    // bytes: this is the byte order of the names.
    std::sort(names.begin(), names.end(), std::greater<>());
    Folder entries;
    entries.reserve(names.size());
    for (const auto& [name, kind] : names) {
        std::string below = place;
        if (!below.empty())
            below += '/';
        below += name;
        entries.push_back(Entry{(fs::path(folder) / name).string(), std::move(below), kind == Kind::Folder});
    }
    walk_.push_back(std::move(entries));
    return std::nullopt;
}

} // namespace cli
