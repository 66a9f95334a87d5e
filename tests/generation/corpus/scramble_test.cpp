#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "tonquill/generation/corpus/scramble.hpp"

namespace tonquill {
namespace {

std::vector<std::uint8_t> sampleBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(CorpusScramble, ScrambleThenUnpackRestoresTheBytes) {
    for (CorpusFile file : {CorpusFile::Chord, CorpusFile::LocalProgression}) {
        auto const plain = sampleBytes(1000);  // past 256 so the position byte takes part
        auto scrambled = plain;
        scrambleCorpusBytes(file, scrambled);
        EXPECT_NE(scrambled, plain);
        auto const before = scrambled;
        EXPECT_EQ(BinaryCorpusLoader::unpack(scrambled.data(), scrambled.size(), file), plain);
        EXPECT_EQ(scrambled, before);  // the caller's buffer is left alone
    }
}

TEST(CorpusScramble, FollowsTheKeyAndPositionRule) {
    // With a zero input, byte i is key[i % 64] ^ (i >> 8): bytes 64 apart inside the first 256
    // agree, and byte 256 differs from byte 0 by exactly 1.
    std::vector<std::uint8_t> zeros(300, 0);
    scrambleCorpusBytes(CorpusFile::Chord, zeros);
    EXPECT_EQ(zeros[5], zeros[69]);
    EXPECT_EQ(zeros[0] ^ zeros[256], 1);
    std::vector<std::uint8_t> other(64, 0);
    scrambleCorpusBytes(CorpusFile::LocalProgression, other);
    EXPECT_NE(std::vector<std::uint8_t>(zeros.begin(), zeros.begin() + 64), other);  // keys of their own
}

TEST(CorpusScramble, EveryThreadBuildsTheSameKey) {
    std::vector<std::uint8_t> here(64, 0);
    scrambleCorpusBytes(CorpusFile::Chord, here);
    std::vector<std::uint8_t> there(64, 0);
    std::thread([&] { scrambleCorpusBytes(CorpusFile::Chord, there); }).join();
    EXPECT_EQ(here, there);
}

}  // namespace
}  // namespace tonquill
