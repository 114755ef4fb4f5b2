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
    std::error_code noFolder;
    const std::filesystem::path absolute = std::filesystem::absolute(*name, noFolder);
    // Without a current folder the name is used as given, and the file system judges it.
    return noFolder ? *name : absolute.lexically_normal().string();
}

std::optional<std::string> NativeFileOfUrls(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        const QString host = url.host();
        if (!url.isLocalFile() || !(host.isEmpty() || host == QStringLiteral("localhost")))
            continue;
        // The path still escaped is ASCII; unescaping gives the name's bytes, UTF-8 or not.
        const QByteArray escaped = url.path(QUrl::FullyEncoded).toLatin1();
        const QByteArray bytes = QByteArray::fromPercentEncoding(escaped);
        if (!bytes.isEmpty())
            return bytes.toStdString();
    }
    return std::nullopt;
}
