#include "mainwindow/NativeFileName.h"

#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace {

constexpr QChar Replacement(0xFFFD);

// The names in a folder, byte for byte as the file system holds them ("." and ".." left out);
// empty when the folder cannot be read.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    return names;
}

// The one entry of `folder` (bytes) whose name reads as `wanted`, or an empty string.
std::string uniqueEntryReadingAs(const std::string& folder, const QString& wanted) {
    std::string match;
    for (const std::string& entry : folderEntries(folder)) {
        if (QFile::decodeName(QByteArray::fromStdString(entry)) != wanted)
            continue;
        if (!match.empty())
            return {};
        match = entry;
    }
    return match;
}

// The bytes of the path of a local file's `url`, or nothing when it names no file. The path still
// escaped is ASCII; unescaping gives the name's bytes, UTF-8 or not. Each part between two "/" is
// unescaped on its own: an escaped "/" or NUL byte in a part names nothing on the file system.
std::optional<std::string> pathBytes(const QUrl& url) {
    const QByteArray escaped = url.path(QUrl::FullyEncoded).toLatin1();
    const QList<QByteArray> parts = escaped.split('/');
    std::string bytes;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray name = QByteArray::fromPercentEncoding(parts[i]);
        if (name.contains('/') || name.contains('\0'))
            return std::nullopt;
        if (i > 0)
            bytes += '/';
        bytes += name.toStdString();
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace

std::string NativeFileName(const QString& fileName) {
    std::string encoded = QFile::encodeName(fileName).toStdString();
    if (!fileName.contains(Replacement) || QFileInfo::exists(fileName))
        return encoded;

    // Rebuild the path one part at a time, replacing each unreadable part by its real bytes.
    std::string path;
    const QStringList parts = fileName.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        std::string bytes = QFile::encodeName(part).toStdString();
        if (part.contains(Replacement)) {
            bytes = uniqueEntryReadingAs(i == 0 ? "." : path.empty() ? "/" : path, part);
            if (bytes.empty())
                return encoded;
        }
        path += (i == 0 ? "" : "/") + bytes;
    }
    return path;
}

std::optional<std::string> NativeFileArgument(const std::vector<std::string>& arguments) {
    auto name = arguments.begin();
    if (name != arguments.end() && *name == "--")
        ++name;
    if (name == arguments.end() || name->empty())
        return std::nullopt;
    if (name->front() == '/')
        return *name;
    std::error_code noFolder;
    const std::string folder = std::filesystem::current_path(noFolder).string();
    // Without a current folder the name is used as given, and the file system judges it. The
    // current folder is the system's, free of links, so the name means behind it what it meant
    // alone.
    if (noFolder || folder.empty())
        return *name;
    return folder + (folder.back() == '/' ? "" : "/") + *name;
}

std::optional<std::string> NativeFileOfUrls(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        const QString host = url.host();
        if (!url.isLocalFile() || !(host.isEmpty() || host == QStringLiteral("localhost")))
            continue;
        if (std::optional<std::string> bytes = pathBytes(url))
            return bytes;
    }
    return std::nullopt;
}
