#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace mpeg {

// SHA-256, from OpenSSL's libcrypto, which picks the fastest code the processor has (its SHA
// extensions, AVX2) at run time.
class Sha256 {
public:
    static constexpr std::size_t Size = 32;
    using Digest = std::array<std::uint8_t, Size>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::span<const std::uint8_t> bytes);
    // The digest of everything added; the object then starts anew.
    Digest finish();

    static std::string hex(const Digest& digest);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace mpeg
