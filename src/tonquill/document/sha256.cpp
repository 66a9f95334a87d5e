/*
 * Computes SHA-256 in one pass over a whole buffer. sha256 feeds each full 64-byte block to
 * compressBlock, then builds the padded tail in a local buffer and compresses it as one or two
 * more blocks. compressBlock expands a block into a 64-word schedule and runs 64 rounds through
 * compressRound, then adds the result back into the state. bytesToHex and sha256Hex turn the
 * 32-byte digest into text.
 */
#include "tonquill/document/sha256.hpp"

#include <array>
#include <cstring>

namespace tonquill {

namespace {

// One constant per round, indexed by the round number t in compressBlock and passed to
// compressRound as k.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The eight state words every digest starts from; sha256 copies them, so no state is shared
// between calls.
constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Callers pass only n from 2 to 25; an n of 0 would shift by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) noexcept { return (x >> n) | (x << (32 - n)); }

std::uint32_t loadBigEndian(std::uint8_t const* p) noexcept {
    // Each byte is widened before it is shifted, so the shift by 24 never acts on a promoted
    // signed int; bytes 01 02 03 04 give 0x01020304.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void storeBigEndian(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// One round with the working variables named by the caller, so that an unrolled group of
// eight rounds rotates names instead of moving eight values per round.
inline void compressRound(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t k, std::uint32_t w) noexcept {
    // t1 is h plus the big sigma of e, the choose of e, f and g, the round constant and the
    // schedule word; t2 is the big sigma of a plus the majority of a, b and c.
    std::uint32_t const t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k + w;
    std::uint32_t const t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // Only d and h are written: d becomes the next round's e and h becomes its a, and the caller's
    // next call shifts every name one place.
    d += t1;
    h = t1 + t2;
}

void compressBlock(std::array<std::uint32_t, 8>& state, std::uint8_t const* block) noexcept {
    std::uint32_t w[64];
    // The block must hold 64 readable bytes; the first 16 schedule words are its big-endian words,
    // and every later sum wraps modulo 2^32.
    for (int t = 0; t < 16; ++t) w[t] = loadBigEndian(block + 4 * t);
    for (int t = 16; t < 64; ++t) {
        std::uint32_t const s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        std::uint32_t const s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Eight calls per pass rotate the names back to where they started, so the loop needs no
    // copies between passes.
    for (int t = 0; t < 64; t += 8) {
        compressRound(a, b, c, d, e, f, g, h, kRoundConstants[t + 0], w[t + 0]);
        compressRound(h, a, b, c, d, e, f, g, kRoundConstants[t + 1], w[t + 1]);
        compressRound(g, h, a, b, c, d, e, f, kRoundConstants[t + 2], w[t + 2]);
        compressRound(f, g, h, a, b, c, d, e, kRoundConstants[t + 3], w[t + 3]);
        compressRound(e, f, g, h, a, b, c, d, kRoundConstants[t + 4], w[t + 4]);
        compressRound(d, e, f, g, h, a, b, c, kRoundConstants[t + 5], w[t + 5]);
        compressRound(c, d, e, f, g, h, a, b, kRoundConstants[t + 6], w[t + 6]);
        compressRound(b, c, d, e, f, g, h, a, kRoundConstants[t + 7], w[t + 7]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void sha256(std::uint8_t const* data, std::size_t length,
            std::span<std::uint8_t, kSha256DigestSize> digest) noexcept {
    std::array<std::uint32_t, 8> state = kInitialState;
    std::size_t const fullBlocks = length / 64;
    for (std::size_t i = 0; i < fullBlocks; ++i) compressBlock(state, data + 64 * i);

    // Tail: remaining bytes, 0x80, zeros, then the bit length in the last 8 bytes; one or two
    // blocks depending on whether the length still fits after the marker.
    std::uint8_t tail[128] = {};
    std::size_t const rest = length % 64;
    // The guard keeps memcpy from touching data when no bytes remain, which is what lets data be
    // null when length is 0.
    if (rest != 0) std::memcpy(tail, data + 64 * fullBlocks, rest);
    tail[rest] = 0x80;
    // The marker sits at tail[rest], so the 8 length bytes fit after it only when rest is at most
    // 55: rest 55 uses one block, rest 56 needs 128 bytes.
    std::size_t const tailSize = rest >= 56 ? 128 : 64;
    // The standard counts the length modulo 2^64 bits.
    std::uint64_t const bitLength = static_cast<std::uint64_t>(length) << 3;
    // Written big-endian from the last byte back: for "abc", bitLength is 24 and only tail[63]
    // becomes 0x18.
    for (int i = 0; i < 8; ++i) {
        tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
    }
    compressBlock(state, tail);
    if (tailSize == 128) compressBlock(state, tail + 64);

    for (std::size_t i = 0; i < 8; ++i) storeBigEndian(digest.data() + 4 * i, state[i]);
}

std::string bytesToHex(std::uint8_t const* data, std::size_t length) {
    // Each byte gives two characters, e.g. 0xa7 gives "a7"; with length 0 the text is empty and
    // data is never read.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0f]);
    }
    return text;
}

std::string sha256Hex(std::string_view text) {
    std::array<std::uint8_t, kSha256DigestSize> digest{};
    // The text's bytes are hashed as they are, with no encoding change and no terminator.
    sha256(reinterpret_cast<std::uint8_t const*>(text.data()), text.size(), digest);
    return bytesToHex(digest.data(), digest.size());
}

}  // namespace tonquill
