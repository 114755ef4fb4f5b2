#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder for one test's input files, removed with everything in it at the end.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return path_; }

    // Writes a file of these bytes into the folder; the name may hold any bytes but "/" and NUL.
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::string path_;
};

// A 417-byte block whose FillRun is `fillRun` (2 to 417): its last non-filler byte, among bytes
// 415 down to 1, is at 417 - fillRun; the filler after it alternates 0x00 and 0xFF. Byte 416,
// which takes no part, is 0x41.
std::vector<std::uint8_t> blockWithFillRun(int fillRun);

// A file of blocks with these FillRuns, the first block starting with the header bytes
// `header` (so its FillRun must leave bytes 0 to 3 alone: at most 413), then `tail` bytes more.
std::vector<std::uint8_t> blockFile(const std::vector<std::uint8_t>& header, const std::vector<int>& fillRuns,
                                    std::size_t tail = 0);
