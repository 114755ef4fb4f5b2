/*
 * Gives a test a scratch folder and helpers to fill and inspect it. The constructor creates a
 * uniquely named folder, writing returns a full name that can go straight to the reading function,
 * and the destructor removes the whole tree. The two free functions take any path and share no
 * state with the class.
 */
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The running test's name, usable in a file name: parameterized names hold "/".
std::string testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

} // namespace

TempFolder::TempFolder() {
    std::random_device random;
    const auto unique = std::to_string(random()) + std::to_string(random());
    path_ = fs::temp_directory_path() / ("mpegheader-" + testName() + "-" + unique);
    // False means the folder was already there; adopting it would let the destructor delete files
    // that belong to something else.
    if (!fs::create_directory(path_))
        throw std::runtime_error("temporary folder exists already: " + path_.string());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Give back permissions that a test took away, so that everything can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, std::span<const std::uint8_t> bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk still reaches the check
    // below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::vector<std::uint8_t> readAll(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + fileName);
    // Stream buffer iterators keep whitespace bytes, which formatted reading would skip.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}
