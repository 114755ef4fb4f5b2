#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A folder of its own for one test under the system's temporary folder, removed with everything
// in it when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The full name of `name` inside the folder, as the analysis functions take it.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Writes `bytes` to a new file `name` in the folder and returns its full name.
    std::string write(const std::string& name, std::span<const std::uint8_t> bytes) const;

private:
    std::filesystem::path path_;
};

// The whole content of a file.
std::vector<std::uint8_t> readAll(const std::string& fileName);

// The names of the entries of a folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);
