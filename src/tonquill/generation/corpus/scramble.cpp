#include "tonquill/generation/corpus/scramble.hpp"

#include <array>

namespace tonquill {

namespace {

using KeyBytes = std::array<std::uint8_t, 64>;

// The key blocks as they sit in the binary: each byte is masked by a byte stream seeded with the
// block's seed, so neither key appears as plain bytes. This hides a data-file format, nothing more.
constexpr KeyBytes kMaskedChordKey{
    0x4f, 0x04, 0xde, 0x63, 0x92, 0x2c, 0xe5, 0x26, 0x1f, 0x18, 0xd3, 0x22, 0xe9, 0x88, 0xa0, 0x62,
    0xff, 0xe5, 0x1d, 0xed, 0xa6, 0x35, 0x5c, 0x86, 0x3b, 0x62, 0x68, 0x21, 0xcd, 0xbe, 0x3f, 0xbe,
    0x2a, 0xa3, 0x8e, 0xfb, 0x12, 0xe5, 0x0f, 0x14, 0x87, 0x54, 0xa6, 0x97, 0x99, 0x11, 0x2c, 0x9a,
    0x5d, 0x2f, 0x45, 0xcb, 0xc1, 0xd8, 0x3d, 0x62, 0x85, 0x8d, 0x4d, 0x52, 0x1c, 0x71, 0xbb, 0xf5};
constexpr std::uint8_t kChordKeySeed = 0x0b;

constexpr KeyBytes kMaskedLocalKey{
    0xb0, 0xf0, 0x7f, 0x31, 0x47, 0x67, 0x3b, 0x30, 0x4b, 0x3d, 0x69, 0xf9, 0x67, 0x99, 0x03, 0xb8,
    0x93, 0x31, 0x38, 0x71, 0x3d, 0x76, 0x88, 0x38, 0x63, 0x6e, 0x2c, 0x0f, 0xe1, 0x60, 0x17, 0xba,
    0x81, 0x2c, 0x8d, 0x1c, 0xf7, 0xc0, 0x70, 0x53, 0x43, 0x21, 0xbf, 0x25, 0xa9, 0xb5, 0x9a, 0x20,
    0x32, 0x03, 0xbb, 0x7b, 0x42, 0x98, 0xb7, 0xa1, 0x42, 0xa2, 0x54, 0x6d, 0x04, 0x45, 0xbd, 0x7e};
constexpr std::uint8_t kLocalKeySeed = 0xc2;

// One key block per thread, unmasked on first use and wiped when the thread ends.
struct KeyBlock {
    KeyBytes bytes;
    std::uint8_t seed;
    bool masked = true;

    KeyBlock(KeyBytes const& maskedBytes, std::uint8_t maskSeed) : bytes(maskedBytes), seed(maskSeed) {}
    KeyBlock(KeyBlock const&) = delete;
    KeyBlock& operator=(KeyBlock const&) = delete;
    ~KeyBlock() {
        volatile std::uint8_t* wipe = bytes.data();
        for (std::size_t i = 0; i < bytes.size(); ++i) wipe[i] = 0;
        volatile std::uint8_t* wipeSeed = &seed;
        *wipeSeed = 0;
    }

    KeyBytes const& key() {
        if (masked) {
            // xorshift8 stream from the seed; the seed is odd-forced so the stream never sticks at 0.
            std::uint8_t state = static_cast<std::uint8_t>(seed | 1u);
            for (auto& byte : bytes) {
                state = static_cast<std::uint8_t>(state ^ (state << 3));
                state = static_cast<std::uint8_t>(state ^ (state >> 5));
                state = static_cast<std::uint8_t>(state ^ (state << 1));
                byte = static_cast<std::uint8_t>(byte ^ state);
            }
            masked = false;
        }
        return bytes;
    }
};

KeyBytes const& keyFor(CorpusFile file) {
    thread_local KeyBlock chordBlock(kMaskedChordKey, kChordKeySeed);
    thread_local KeyBlock localBlock(kMaskedLocalKey, kLocalKeySeed);
    return file == CorpusFile::Chord ? chordBlock.key() : localBlock.key();
}

void xorPass(CorpusFile file, std::span<std::uint8_t> bytes) {
    KeyBytes const& key = keyFor(file);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ key[i % 64] ^ static_cast<std::uint8_t>(i >> 8));
    }
}

}  // namespace

void scrambleCorpusBytes(CorpusFile file, std::span<std::uint8_t> bytes) { xorPass(file, bytes); }

void unscrambleCorpusBytes(CorpusFile file, std::span<std::uint8_t> bytes) { xorPass(file, bytes); }

std::vector<std::uint8_t> BinaryCorpusLoader::unpack(std::uint8_t const* data, std::size_t size, CorpusFile file) {
    std::vector<std::uint8_t> copy;
    if (data == nullptr || size == 0) return copy;
    copy.assign(data, data + size);
    xorPass(file, copy);
    return copy;
}

}  // namespace tonquill
