/*
 * Gives tests a temporary folder that is deleted with its object, and builds the bytes of input
 * files whose blocks have chosen filler lengths.
 */
#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TestFolder::TestFolder() {
    path_ = (std::filesystem::temp_directory_path() / "mpegheader-cli-XXXXXX").string();
    // mkdtemp replaces the six X in place, so path_ then holds the real folder name.
    if (::mkdtemp(path_.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
}

TestFolder::~TestFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TestFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + name);
}

std::vector<std::uint8_t> blockWithFillRun(int fillRun) {
    constexpr int size = 417;
    std::vector<std::uint8_t> block(size, 0x41);
    // For fillRun 4, last is 413, and bytes 414 and 415 become 0x00 and 0xFF. For 2 the loop does
    // not run.
    const int last = size - fillRun;
    for (int i = last + 1; i <= size - 2; ++i)
        block[static_cast<std::size_t>(i)] = (i % 2 == 0) ? 0x00 : 0xFF;
    return block;
}

std::vector<std::uint8_t> blockFile(const std::vector<std::uint8_t>& header, const std::vector<int>& fillRuns,
                                    std::size_t tail) {
    std::vector<std::uint8_t> bytes;
    for (const int fillRun : fillRuns) {
        const auto block = blockWithFillRun(fillRun);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    // With few or no blocks the header copy below still needs room.
    if (bytes.size() < header.size())
        bytes.resize(header.size());
    std::copy(header.begin(), header.end(), bytes.begin());
    bytes.insert(bytes.end(), tail, 0x00);
    return bytes;
}
