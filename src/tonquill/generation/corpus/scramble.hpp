// Scrambling of the corpus files "cc.bin" and "pc.bin": one XOR pass that is its own inverse.
// Called by both corpus readers (through BinaryCorpusLoader::unpack) and by the corpus tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tonquill {

// Which file's key block to use; each corpus file has its own.
enum class CorpusFile : std::uint8_t { Chord = 0, LocalProgression = 1 };

// Byte i becomes byte i XOR key[i mod 64] XOR (i / 256 mod 256). Applying it twice restores the
// input, so scramble and unscramble are the same pass; both names exist for readable call sites.
void scrambleCorpusBytes(CorpusFile file, std::span<std::uint8_t> bytes);
void unscrambleCorpusBytes(CorpusFile file, std::span<std::uint8_t> bytes);

struct BinaryCorpusLoader {
    // An unscrambled copy of the file bytes; the caller's buffer is never changed.
    static std::vector<std::uint8_t> unpack(std::uint8_t const* data, std::size_t size, CorpusFile file);
};

}  // namespace tonquill
