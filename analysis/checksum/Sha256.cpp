/*
 * Wraps one libcrypto digest context, which the constructor readies, add feeds, and finish reads
 * out and readies again, so that one object can hash message after message.
 */
#include "analysis/checksum/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace mpeg {

struct Sha256::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

namespace {

// A failed EVP_MD_CTX_new shows up here as null, so allocation and initialisation fail with the
// same exception.
void start(EVP_MD_CTX* context) {
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

} // namespace

Sha256::Sha256()
    : context_(std::make_unique<Context>()) {
    start(context_->context);
}

Sha256::~Sha256() = default;

void Sha256::add(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty())
        EVP_DigestUpdate(context_->context, bytes.data(), bytes.size());
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_->context, digest.data(), &size);
    // A finalised context takes no more data until it is initialised again.
    start(context_->context);
    return digest;
}

std::string Sha256::hex(const Digest& digest) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (const std::uint8_t byte : digest) {
        // High nibble first: 0xA5 becomes "a5".
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

} // namespace mpeg
