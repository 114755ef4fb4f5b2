#include "analysis/checksum/Crc16Arc.h"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mpeg {

namespace {

// Polynomials over GF(2) as bit patterns, bit i the coefficient of x^i; adding is xor. The
// generator P with its x^16 term.
constexpr std::uint32_t Generator = 0x18005;
constexpr int Degree = 16;

// a·b mod P for remainders (degree below 16): the carry-less product, then its terms from x^30
// down to x^16 taken off with multiples of P.
constexpr std::uint16_t multiplyMod(std::uint16_t a, std::uint16_t b) {
    std::uint32_t product = 0;
    for (int bit = 0; bit < Degree; ++bit)
        if (((b >> bit) & 1u) != 0)
            product ^= std::uint32_t{a} << bit;
    for (int bit = 2 * Degree - 2; bit >= Degree; --bit)
        if (((product >> bit) & 1u) != 0)
            product ^= Generator << (bit - Degree);
    return static_cast<std::uint16_t>(product);
}

// x^n mod P by squaring, from the highest bit of n: x^(2k) = (x^k)^2, x^(2k+1) = (x^k)^2·x.
constexpr std::uint16_t xPowerMod(unsigned n) {
    constexpr std::uint16_t X = 0b10;
    std::uint16_t power = 1;
    for (int bit = 31; bit >= 0; --bit) {
        power = multiplyMod(power, power);
        if (((n >> bit) & 1u) != 0)
            power = multiplyMod(power, X);
    }
    return power;
}
// x^16 = x^15 + x^2 + 1 (mod P), and x^17 = x^16 + x^3 + x = x^15 + x^3 + x^2 + x + 1.
static_assert(xPowerMod(15) == 0x8000 && xPowerMod(16) == 0x8005 && xPowerMod(17) == 0x800F);

// The `width` low bits of `value` in the opposite order.
constexpr std::uint64_t reflect(std::uint64_t value, int width) {
    std::uint64_t reflected = 0;
    for (int bit = 0; bit < width; ++bit)
        reflected |= ((value >> bit) & 1u) << (width - 1 - bit);
    return reflected;
}

// The register shifts towards its least significant bit: bit j holds the coefficient of
// x^(15-j), the first bit of a byte (its bit 0) the highest power, and the CRC of a message M is
// M·x^16 mod P in that order.
constexpr auto ReflectedGenerator = static_cast<std::uint16_t>(reflect(Generator, Degree));
static_assert(ReflectedGenerator == 0xA001);

// Tables for 16 bytes at a time: Slices[k][b] is what byte b followed by k zero bytes leaves in a
// register that was 0. Slices[0] shifts the byte through eight times; each further table lets
// one more zero byte through the one before.
using SliceTables = std::array<std::array<std::uint16_t, 256>, 16>;

constexpr SliceTables sliceTables() {
    SliceTables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ ReflectedGenerator : crc >> 1;
        tables[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint16_t before = tables[k - 1][byte];
            tables[k][byte] = static_cast<std::uint16_t>(before >> 8 ^ tables[0][before & 0xFF]);
        }
    return tables;
}

constexpr SliceTables Slices = sliceTables();
// Byte 0x80 is the message 1 (its last bit), so with k zero bytes behind it, x^(8k); its CRC is
// x^(8k+16) mod P, reflected.
static_assert(Slices[0][0x80] == ReflectedGenerator && Slices[0][1] == 0xC0C1);
static_assert(Slices[1][0x80] == reflect(xPowerMod(24), Degree));
static_assert(Slices[15][0x80] == reflect(xPowerMod(8 * 15 + 16), Degree));

// Eight bytes in memory order, the first in the lowest bits, as the register takes them.
constexpr std::uint64_t littleEndian(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

// Eight bytes with `after` more bytes of the same block behind them: the register enters the
// first two (the CRC is linear, so the bytes seen before act as if added into the next ones), and
// each byte is looked up in the table for the bytes that still follow it. The lookups are added
// in pairs, then pairs of pairs, rather than one after another.
constexpr std::uint16_t sliceBy8(std::uint64_t word, std::uint16_t crc, std::size_t after) {
    word ^= crc;
    const auto lookup = [&](std::size_t i) {
        return Slices[after + 7 - i][(word >> (8 * i)) & 0xFF];
    };
    return static_cast<std::uint16_t>(((lookup(0) ^ lookup(1)) ^ (lookup(2) ^ lookup(3))) ^
                                      ((lookup(4) ^ lookup(5)) ^ (lookup(6) ^ lookup(7))));
}

constexpr std::uint16_t sliceBy16(std::uint64_t first, std::uint64_t second, std::uint16_t crc) {
    return static_cast<std::uint16_t>(sliceBy8(first, crc, 8) ^ sliceBy8(second, 0, 0));
}

// The last 1 to 7 bytes, the same way: where there is only one, the register's second byte has
// not reached a table and is still in the register, shifted down.
constexpr std::uint16_t sliceByFew(const std::uint8_t* at, std::size_t count, std::uint16_t crc) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= std::uint64_t{at[i]} << (8 * i);
    word ^= crc;
    auto result = static_cast<std::uint16_t>(count == 1 ? crc >> 8 : 0);
    for (std::size_t i = 0; i < count; ++i)
        result ^= Slices[count - 1 - i][(word >> (8 * i)) & 0xFF];
    return result;
}

constexpr std::uint16_t portableCrc(const std::uint8_t* at, std::size_t size, std::uint16_t crc) {
    for (; size >= 16; at += 16, size -= 16)
        crc = sliceBy16(littleEndian(at), littleEndian(at + 8), crc);
    if (size >= 8) {
        crc = sliceBy8(littleEndian(at), crc, 0);
        at += 8;
        size -= 8;
    }
    return size == 0 ? crc : sliceByFew(at, size, crc);
}

constexpr std::array<std::uint8_t, 9> CheckDigits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(portableCrc(CheckDigits.data(), CheckDigits.size(), 0) == 0xBB3D);

// Folding. A 128-bit block B with m more bits behind it stands in the message as B·x^m, and only
// the message mod P matters. With B = H·x^64 + L (two 64-bit halves),
//     B·x^m = H·(x^(m+64) mod P) + L·(x^m mod P)   (mod P),
// two products of a half and a 16-bit remainder, each below x^80: added to the block m bits
// later, they take B's place and the message is 128 bits shorter with the same CRC.
//
// Reflected, 16 bytes loaded into a register put the coefficient of x^(127-j) in bit j, and a
// 64-bit half that of x^(63-j). The carry-less product of two reflected 64-bit numbers is the
// reflected 127-bit product, x^(126-j) in bit j: read as a 128-bit block, x times the product.
// So each factor is x^(n-1) mod P rather than x^n, reflected into 64 bits (its 16 coefficients
// in the top 16 bits); the products then land where a 16-byte load would have put them.
struct FoldFactors {
    std::uint64_t first;  // for H, the block's first 8 bytes (the register's low half)
    std::uint64_t second; // for L, its last 8
};

constexpr std::uint64_t reflectedFactor(unsigned n) {
    return reflect(xPowerMod(n - 1), 64);
}

// The factors that carry a block onto the one `blocks` blocks (128 bits each) behind it.
constexpr FoldFactors foldFactors(unsigned blocks) {
    return {reflectedFactor(128 * blocks + 64), reflectedFactor(128 * blocks)};
}

// FoldOver[n] carries a block n blocks on, for the distances the paths below use (up to 32,
// the head of a message of 32 blocks); FoldOver[0] is empty.
constexpr std::size_t FarthestFold = 32;
constexpr std::size_t FoldDistances = FarthestFold + 1;

constexpr std::array<FoldFactors, FoldDistances> foldTable() {
    std::array<FoldFactors, FoldDistances> table{};
    for (unsigned blocks = 1; blocks < table.size(); ++blocks)
        table[blocks] = foldFactors(blocks);
    return table;
}
constexpr std::array<FoldFactors, FoldDistances> FoldOver = foldTable();

// The carry-less product of two 64-bit numbers, as PCLMULQDQ forms it: low and high 64 bits.
struct Product {
    std::uint64_t low, high;
};

constexpr Product carrylessProduct(std::uint64_t a, std::uint64_t b) {
    Product product{0, 0};
    for (int bit = 0; bit < 64; ++bit)
        if (((b >> bit) & 1u) != 0) {
            product.low ^= a << bit;
            product.high ^= bit == 0 ? 0 : a >> (64 - bit);
        }
    return product;
}

// The fold, checked where it is derived: the first block of 32 bytes carried onto the second
// leaves 16 bytes with the CRC of all 32.
constexpr bool foldKeepsTheCrc() {
    std::array<std::uint8_t, 32> message{};
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>(0x5B * i + 0x3C);
    const FoldFactors factors = FoldOver[1];
    const Product fromFirst = carrylessProduct(littleEndian(message.data()), factors.first);
    const Product fromSecond = carrylessProduct(littleEndian(message.data() + 8), factors.second);
    const std::uint64_t first = fromFirst.low ^ fromSecond.low ^ littleEndian(message.data() + 16);
    const std::uint64_t second = fromFirst.high ^ fromSecond.high ^ littleEndian(message.data() + 24);
    return sliceBy16(first, second, 0) == portableCrc(message.data(), message.size(), 0);
}
static_assert(foldKeepsTheCrc());
static_assert(FoldOver[1].second == std::uint64_t{reflect(xPowerMod(127), Degree)} << 48);

// Below one block there is nothing to fold.
constexpr std::size_t BlockSize = 16;

#if defined(__x86_64__)

// The carry-less paths take a message of at least one block as a head of (size mod 16) bytes
// and the whole blocks behind it. The head goes into the first block; then every block but the
// last is carried onto the last, each over its own distance, and the products added (the CRC is
// linear): the 128-bit sum has the message's CRC. The blocks end where the message does, so the
// chain ends with no partial block to take in.
//
// PCLMULQDQ: 128-bit registers, eight blocks in flight to cover the multiplier's latency;
// pshufb (SSSE3) for the head, pextrq (SSE4.1) for the remainder.

[[gnu::target("pclmul,sse4.1")]] inline __m128i load16(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

static_assert(sizeof(FoldFactors) == BlockSize, "a register loads FoldFactors as they stand");

[[gnu::target("pclmul,sse4.1")]] inline __m128i factorsOver(std::size_t blocks) {
    return load16(&FoldOver[blocks]);
}

// `block` carried over the distance of `factors`.
[[gnu::target("pclmul,sse4.1")]] inline __m128i carry(__m128i block, __m128i factors) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, factors, 0x00),
                         _mm_clmulepi64_si128(block, factors, 0x11));
}

[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i block, __m128i factors, __m128i onto) {
    return _mm_xor_si128(carry(block, factors), onto);
}

// pshufb masks: a byte with its top bit set clears, another picks the source byte it numbers.
// Read k bytes from its start, a mask moves the first k bytes of the source to the end and
// clears the others; read at 16 + k, it moves the last 16 - k bytes to the start.
constexpr std::array<std::uint8_t, 48> shuffleMasks() {
    std::array<std::uint8_t, 48> masks{};
    for (std::size_t i = 0; i < masks.size(); ++i)
        masks[i] = i >= 16 && i < 32 ? static_cast<std::uint8_t>(i - 16) : 0x80;
    return masks;
}
constexpr std::array<std::uint8_t, 48> ShuffleMasks = shuffleMasks();

// The head: the message's first `size` (0 to 15) bytes, the preset added into the first two
// (as the tables take it), at the end of an otherwise zero block (zeros ahead of a message leave
// its polynomial as it is). The preset's bytes past the head belong to the first whole block.
struct Head {
    __m128i bytes;
    __m128i presetRest;
};

[[gnu::target("pclmul,sse4.1")]] inline Head headOf(const std::uint8_t* message, std::size_t size,
                                                    std::uint16_t crc) {
    const __m128i preset = _mm_cvtsi32_si128(crc);
    return {_mm_shuffle_epi8(_mm_xor_si128(load16(message), preset), load16(ShuffleMasks.data() + size)),
            _mm_shuffle_epi8(preset, load16(ShuffleMasks.data() + BlockSize + size))};
}

// The head's part of the sum where `count` blocks follow it: itself `count` blocks on, the
// preset's rest one block fewer.
[[gnu::target("pclmul,sse4.1")]] inline __m128i headCarried(Head head, std::size_t count) {
    if (count == 1)
        return fold(head.bytes, factorsOver(1), head.presetRest);
    return fold(head.bytes, factorsOver(count), carry(head.presetRest, factorsOver(count - 1)));
}

// The head carried onto the first whole block.
[[gnu::target("pclmul,sse4.1")]] inline __m128i withHead(__m128i first, Head head) {
    return fold(head.bytes, factorsOver(1), _mm_xor_si128(first, head.presetRest));
}

// `sum` with the `count` (at least one) blocks at `at`, `extra` added into the first: all but the
// last carried onto the last, into two sums so that the additions do not wait for one another.
[[gnu::target("pclmul,sse4.1")]] inline __m128i addBlocks(__m128i sum, const std::uint8_t* at,
                                                          std::size_t count, __m128i extra) {
    __m128i other = load16(at + (count - 1) * BlockSize);
    if (count == 1)
        return _mm_xor_si128(_mm_xor_si128(sum, extra), other);
    sum = fold(_mm_xor_si128(load16(at), extra), factorsOver(count - 1), sum);
    std::size_t block = 1;
    for (; block + 2 < count; block += 2) {
        sum = fold(load16(at + block * BlockSize), factorsOver(count - 1 - block), sum);
        other = fold(load16(at + (block + 1) * BlockSize), factorsOver(count - 2 - block), other);
    }
    if (block + 1 < count)
        sum = fold(load16(at + block * BlockSize), factorsOver(1), sum);
    return _mm_xor_si128(sum, other);
}

// 16 bytes reduced to their CRC by the tables: sixteen lookups, none waiting for another.
[[gnu::target("pclmul,sse4.1")]] inline std::uint16_t remainderOf(__m128i r) {
    return sliceBy16(static_cast<std::uint64_t>(_mm_cvtsi128_si64(r)),
                     static_cast<std::uint64_t>(_mm_extract_epi64(r, 1)), 0);
}

constexpr std::size_t Lanes = 8;

// At least 16 bytes.
[[gnu::target("pclmul,sse4.1")]] std::uint16_t pclmulCrc(const std::uint8_t* at, std::size_t size,
                                                         std::uint16_t crc) {
    const Head head = headOf(at, size % BlockSize, crc);
    const std::uint8_t* blocks = at + size % BlockSize;
    std::size_t count = size / BlockSize;
    if (count <= Lanes)
        return remainderOf(addBlocks(carry(head.bytes, factorsOver(count)), blocks, count, head.presetRest));

    __m128i lanes[Lanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i)
        lanes[i] = load16(blocks + i * BlockSize);
    lanes[0] = withHead(lanes[0], head);
    blocks += Lanes * BlockSize;
    count -= Lanes;
    const __m128i overLanes = factorsOver(Lanes);
    for (; count > Lanes; blocks += Lanes * BlockSize, count -= Lanes) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < Lanes; ++i)
            lanes[i] = fold(lanes[i], overLanes, load16(blocks + i * BlockSize));
    }
    // 1 to 8 blocks are left, and lane i is 7 - i blocks before them: each lane carried, then the
    // products added pairwise.
#pragma GCC unroll 8
    for (std::size_t i = 0; i < Lanes; ++i)
        lanes[i] = carry(lanes[i], factorsOver(Lanes - 1 - i + count));
#pragma GCC unroll 4
    for (std::size_t i = 0; i < Lanes / 2; ++i)
        lanes[i] = _mm_xor_si128(lanes[i], lanes[i + Lanes / 2]);
    const __m128i sum = _mm_xor_si128(_mm_xor_si128(lanes[0], lanes[1]), _mm_xor_si128(lanes[2], lanes[3]));
    return remainderOf(addBlocks(sum, blocks, count, _mm_setzero_si128()));
}

// VPCLMULQDQ: four blocks side by side in each 512-bit register, four registers in flight.
//
// GCC 12's AVX-512 headers start some results from a register left undefined on purpose
// (`__Y = __Y`), which -Wuninitialized and -Wmaybe-uninitialized then report wherever they are
// inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

constexpr std::size_t WideBlocks = 4;
constexpr std::size_t WideSize = WideBlocks * BlockSize;
constexpr std::size_t WideLanes = 4;
constexpr std::size_t InFlight = WideLanes * WideBlocks;

// FoldOver backwards, with empty factors past its start: read at FarthestFold - n, four entries
// carry four neighbouring blocks onto one n, n - 1, n - 2 and n - 3 blocks on; where that is not
// ahead, the block is one that is not there.
constexpr std::array<FoldFactors, FarthestFold + WideBlocks - 1> fallingFolds() {
    std::array<FoldFactors, FarthestFold + WideBlocks - 1> table{};
    for (std::size_t i = 0; i < FarthestFold; ++i)
        table[i] = FoldOver[FarthestFold - i];
    return table;
}
constexpr std::array<FoldFactors, FarthestFold + WideBlocks - 1> FallingFolds = fallingFolds();

[[gnu::target("pclmul,sse4.1,avx512f,vpclmulqdq")]] inline __m512i load64(const void* at) {
    return _mm512_loadu_si512(at);
}

// 1 <= n <= 32.
[[gnu::target("pclmul,sse4.1,avx512f,vpclmulqdq")]] inline __m512i factorsFalling(std::size_t n) {
    return load64(&FallingFolds[FarthestFold - n]);
}

[[gnu::target("pclmul,sse4.1,avx512f,vpclmulqdq")]] inline __m512i carry512(__m512i blocks, __m512i factors) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(blocks, factors, 0x00),
                            _mm512_clmulepi64_epi128(blocks, factors, 0x11));
}

[[gnu::target("pclmul,sse4.1,avx512f,vpclmulqdq")]] inline __m512i fold512(__m512i blocks, __m512i factors,
                                                                           __m512i onto) {
    constexpr int ExclusiveOrOfThree = 0x96;
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(blocks, factors, 0x00),
                                     _mm512_clmulepi64_epi128(blocks, factors, 0x11), onto,
                                     ExclusiveOrOfThree);
}

// The four 128-bit lanes added: halves onto halves, lanes (2, 3, 0, 1) then (1, 0, 3, 2).
[[gnu::target("pclmul,sse4.1,avx512f,vpclmulqdq")]] inline __m128i sumOfLanes(__m512i lanes) {
    constexpr int SwapHalves = 0x4E;
    constexpr int SwapNeighbours = 0xB1;
    lanes = _mm512_xor_si512(lanes, _mm512_shuffle_i64x2(lanes, lanes, SwapHalves));
    lanes = _mm512_xor_si512(lanes, _mm512_shuffle_i64x2(lanes, lanes, SwapNeighbours));
    return _mm512_castsi512_si128(lanes);
}

// At least 16 bytes.
[[gnu::target("pclmul,sse4.1,avx512f,vpclmulqdq")]] std::uint16_t
vpclmulCrc(const std::uint8_t* at, std::size_t size, std::uint16_t crc) {
    const Head head = headOf(at, size % BlockSize, crc);
    const std::uint8_t* blocks = at + size % BlockSize;
    std::size_t count = size / BlockSize;
    __m128i sum = _mm_setzero_si128();
    __m512i wideSum = _mm512_setzero_si512();
    if (count <= FarthestFold) {
        // The head apart in a 128-bit register: it holds the preset, whose way to the result
        // (each call waits for the one before) is the shorter for not passing the 512-bit sum.
        sum = headCarried(head, count);
    } else {
        __m512i lanes[WideLanes];
#pragma GCC unroll 4
        for (std::size_t i = 0; i < WideLanes; ++i)
            lanes[i] = load64(blocks + i * WideSize);
        lanes[0] = _mm512_inserti32x4(lanes[0], withHead(_mm512_castsi512_si128(lanes[0]), head), 0);
        blocks += InFlight * BlockSize;
        count -= InFlight;
        const __m512i overLanes = _mm512_broadcast_i32x4(factorsOver(InFlight));
        for (; count > InFlight; blocks += InFlight * BlockSize, count -= InFlight) {
#pragma GCC unroll 4
            for (std::size_t i = 0; i < WideLanes; ++i)
                lanes[i] = fold512(lanes[i], overLanes, load64(blocks + i * WideSize));
        }
        // 1 to 16 blocks are left; the first block of register i is 15 - 4i blocks before them.
        const std::size_t before = InFlight - 1 + count;
        wideSum = _mm512_xor_si512(fold512(lanes[0], factorsFalling(before),
                                           carry512(lanes[1], factorsFalling(before - WideBlocks))),
                                   fold512(lanes[2], factorsFalling(before - 2 * WideBlocks),
                                           carry512(lanes[3], factorsFalling(before - 3 * WideBlocks))));
    }
    // The blocks left but the last, four to a register, those past them read as zero: at most
    // 31, which FoldOver reaches.
    const std::size_t carried = count - 1;
    for (std::size_t first = 0; first < carried; first += WideBlocks) {
        const std::size_t present = std::min(WideBlocks, carried - first);
        const auto halves = static_cast<__mmask8>((1u << (2 * present)) - 1);
        wideSum = fold512(_mm512_maskz_loadu_epi64(halves, blocks + first * BlockSize),
                          factorsFalling(carried - first), wideSum);
    }
    return remainderOf(
        _mm_xor_si128(_mm_xor_si128(sum, sumOfLanes(wideSum)), load16(blocks + carried * BlockSize)));
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

using Kernel = std::uint16_t (*)(const std::uint8_t*, std::size_t, std::uint16_t);

bool processorRuns(Crc16ArcPath path) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    switch (path) {
    case Crc16ArcPath::Portable:
        return true;
    case Crc16ArcPath::Pclmul:
        return pclmul;
    case Crc16ArcPath::Vpclmul:
        // Reported only where the system also saves the 512-bit registers (XCR0), which the
        // compiler's runtime asks along with the processor.
        return pclmul && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    }
    return false;
#else
    return path == Crc16ArcPath::Portable;
#endif
}

Kernel kernelOf([[maybe_unused]] Crc16ArcPath path) {
#if defined(__x86_64__)
    switch (path) {
    case Crc16ArcPath::Portable:
        break;
    case Crc16ArcPath::Pclmul:
        return pclmulCrc;
    case Crc16ArcPath::Vpclmul:
        return vpclmulCrc;
    }
#endif
    return portableCrc;
}

constexpr std::array AllPaths{Crc16ArcPath::Portable, Crc16ArcPath::Pclmul, Crc16ArcPath::Vpclmul};

// What the processor runs, asked once.
const std::array<bool, AllPaths.size()>& pathsThatRun() {
    static const std::array<bool, AllPaths.size()> Runs = [] {
        std::array<bool, AllPaths.size()> answers{};
        for (std::size_t i = 0; i < AllPaths.size(); ++i)
            answers[i] = processorRuns(AllPaths[i]);
        return answers;
    }();
    return Runs;
}

std::uint16_t crcWith(Kernel kernel, std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    if (bytes.size() < BlockSize)
        return portableCrc(bytes.data(), bytes.size(), crc);
    return kernel(bytes.data(), bytes.size(), crc);
}

} // namespace

bool crc16ArcRuns(Crc16ArcPath path) {
    const auto index = static_cast<std::size_t>(path);
    return index < AllPaths.size() && pathsThatRun()[index];
}

Crc16ArcPath crc16ArcPath() {
    static const Crc16ArcPath Fastest = [] {
        Crc16ArcPath chosen = Crc16ArcPath::Portable;
        for (const Crc16ArcPath path : AllPaths)
            if (crc16ArcRuns(path))
                chosen = path;
        return chosen;
    }();
    return Fastest;
}

std::uint16_t crc16Arc(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    static const Kernel Chosen = kernelOf(crc16ArcPath());
    return crcWith(Chosen, bytes, crc);
}

std::uint16_t crc16ArcAlong(Crc16ArcPath path, std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    return crcWith(kernelOf(crc16ArcRuns(path) ? path : Crc16ArcPath::Portable), bytes, crc);
}

} // namespace mpeg
