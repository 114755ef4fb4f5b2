#pragma once

// What the fuzz targets that read a file share: a failed check ends the run so that libFuzzer
// keeps the input, and the input is written to a scratch file of the process's own.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// The failed check's line goes to standard error first: the checks are inlined into the target,
// so a stack trace of the abort does not tell which one failed.
inline void check(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (condition)
        return;
    std::fprintf(stderr, "check failed: %s:%d\n", file, line);
    std::abort();
}

// Holds `size` bytes of `data` as a file for as long as it lives.
class ScratchFile {
public:
    ScratchFile(const std::uint8_t* data, std::size_t size) {
        std::FILE* file = std::fopen(name_.c_str(), "wb");
        check(file != nullptr);
        check(size == 0 || std::fwrite(data, 1, size, file) == size);
        check(std::fclose(file) == 0);
    }
    ~ScratchFile() { std::remove(name_.c_str()); }

    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_ = "/tmp/mpegheader-fuzz-" + std::to_string(::getpid());
};

} // namespace fuzz
