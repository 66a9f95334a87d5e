// Chord corpus queries and loads on a synthetic corpus of a realistic shape: 1500 tokens, the 30
// most common with 600 followers each, the rest with 60, and 200000 trigram entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/byte_writer.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"
#include "tonquill/generation/corpus/scramble.hpp"
#include "tonquill/generation/corpus/local_progression_corpus.hpp"

namespace {

using namespace tonquill;

constexpr std::uint16_t kTokens = 1500;

// The index keeps every name distinct. For example, 3 gives "bVII3" (odd, divisible by 3, so no
// suffix), 4 gives "iv4/V" and 0 gives "iv0".
std::string tokenName(std::uint16_t i) { return (i % 2 ? "bVII" : "iv") + std::to_string(i) + (i % 3 ? "/V" : ""); }

// The bytes are built once and kept in a static. The generator is seeded with 7, so every run sees
// the same corpus.
std::vector<std::uint8_t> const& chordFile() {
    static std::vector<std::uint8_t> const file = [] {
        std::mt19937 random(7);
        CorpusByteWriter out;
        // The header is written first: magic, version and token count, then each token string in
        // index order, so index i names tokenName(i).
        out.raw(chord_corpus_layout::kMagic).u16(chord_corpus_layout::kVersion).u16(kTokens);
        for (std::uint16_t i = 0; i < kTokens; ++i) out.str(tokenName(i));
        std::vector<std::uint8_t> bigrams;
        std::uint32_t bigramCount = 0;
        // The records are collected in a separate writer because their count must come before them
        // in the file and is known only after this loop.
        CorpusByteWriter records;
        for (std::uint16_t from = 0; from < kTokens; ++from) {
            // This gives 30 × 600 + 1470 × 60 = 106200 bigram records in total.
            int const followers = from < 30 ? 600 : 60;
            for (int k = 0; k < followers; ++k) {
                // Every row reaches the common tokens 0-29, so bridges between them are long.
                auto const to = static_cast<std::uint16_t>(k < 30 ? k : random() % kTokens);
                // Probabilities are multiples of 0.0001 from 0 to 0.9999.
                records.u16(from).u16(to).f32(static_cast<float>(random() % 10000) / 10000.0f);
                ++bigramCount;
            }
        }
        out.u32(bigramCount).raw(std::string_view(reinterpret_cast<char const*>(records.bytes().data()),
                                                  records.bytes().size()));
        constexpr std::uint32_t kTrigrams = 200000;
        out.u32(kTrigrams);
        for (std::uint32_t i = 0; i < kTrigrams; ++i) {
            // The first two ids of each trigram come from tokens 0-199, which puts 200000 entries
            // on 40000 pairs, about 5 per pair. The third id comes from all 1500 tokens.
            out.u16(static_cast<std::uint16_t>(random() % 200))
                .u16(static_cast<std::uint16_t>(random() % 200))
                .u16(static_cast<std::uint16_t>(random() % kTokens))
                .f32(static_cast<float>(random() % 10000) / 10000.0f);
        }
        std::vector<std::uint8_t> bytes = out.take();
        // Scrambling is the last step, and the loaders below read the bytes in this scrambled
        // form.
        scrambleCorpusBytes(CorpusFile::Chord, bytes);
        return bytes;
    }();
    return file;
}

// The corpus is loaded once and shared by the query benchmarks. The result of loadFromBinary is
// not checked here.
ChordCorpus const& corpus() {
    static ChordCorpus const loaded = [] {
        ChordCorpus c;
        c.loadFromBinary(chordFile().data(), chordFile().size());
        return c;
    }();
    return loaded;
}

void BM_GetFollowing20(benchmark::State& state) {
    auto const& c = corpus();
    // Token 3 lies outside 0-29, so it has only 60 followers, of which 20 are requested.
    std::string const token = tokenName(3);
    for (auto _ : state) benchmark::DoNotOptimize(c.getFollowing(token, 20));
}
BENCHMARK(BM_GetFollowing20);

void BM_GetBridgeCommonTokens(benchmark::State& state) {
    auto const& c = corpus();
    // Both tokens are among the 30 common ones, which every row reaches, so the bridge search
    // works over the longest rows.
    std::string const from = tokenName(0);
    std::string const to = tokenName(1);
    for (auto _ : state) benchmark::DoNotOptimize(c.getBridge(from, to, 20));
}
BENCHMARK(BM_GetBridgeCommonTokens);

void BM_TransitionProbWithContextHit(benchmark::State& state) {
    auto const& c = corpus();
    std::string const previous = tokenName(5);
    std::string const current = tokenName(7);
    // This picks a next token that follows the pair in the trigram data, so the timed call takes
    // the context path. Ids 5 and 7 both fall inside 0-199, where trigram pairs live. If nothing
    // follows, it uses token 9.
    auto const followers = c.getFollowingWithContext(previous, current, 1);
    std::string const next = followers.empty() ? tokenName(9) : followers.front().first;
    for (auto _ : state) benchmark::DoNotOptimize(c.getTransitionProbWithContext(previous, current, next));
}
BENCHMARK(BM_TransitionProbWithContextHit);

void BM_TransitionProbWithContextFallback(benchmark::State& state) {
    auto const& c = corpus();
    // Id 1400 is outside 0-199, so no trigram begins with it and the lookup has to fall back.
    std::string const previous = tokenName(1400);
    std::string const current = tokenName(3);
    std::string const next = tokenName(4);
    for (auto _ : state) benchmark::DoNotOptimize(c.getTransitionProbWithContext(previous, current, next));
}
BENCHMARK(BM_TransitionProbWithContextFallback);

void BM_LoadChordCorpus(benchmark::State& state) {
    auto const& file = chordFile();
    for (auto _ : state) {
        // A fresh corpus on each iteration means construction and destruction are timed along with
        // parsing.
        ChordCorpus c;
        benchmark::DoNotOptimize(c.loadFromBinary(file.data(), file.size()));
    }
    state.SetLabel(std::to_string(file.size()) + " bytes");
}
BENCHMARK(BM_LoadChordCorpus)->Unit(benchmark::kMillisecond);

// The file holds 12 genres × 6 lengths × 400 = 28800 candidates. Token names are drawn from the
// first 300.
std::vector<std::uint8_t> const& localFile() {
    static std::vector<std::uint8_t> const file = [] {
        // 12 genres, lengths 3-8, 400 candidates per group, version 5.
        CorpusByteWriter out;
        out.raw(local_corpus_layout::kMagic).u16(5).u16(12);
        for (int g = 0; g < 12; ++g) {
            // After each genre name comes the number of length groups, 6, which covers lengths 3
            // to 8.
            out.str("genre" + std::to_string(g)).u8(6);
            for (std::uint8_t length = 3; length <= 8; ++length) {
                // Each group gives its length and then its candidate count, 400.
                out.u8(length).u16(400);
                for (std::uint16_t k = 0; k < 400; ++k) {
                    out.u8(length);
                    // Consecutive candidates shift their tokens by 7 names, and the second list
                    // below shifts by 5, so the two lists differ.
                    for (int t = 0; t < length; ++t) out.str(tokenName(static_cast<std::uint16_t>((k * 7 + t) % 300)));
                    out.u8(0).u8(0).str(k % 2 ? "major" : "minor").str("sub" + std::to_string(k % 5)).str("").u8(0);
                    out.u16(k).u8(length).u8(length);
                    for (int t = 0; t < length; ++t) out.str(tokenName(static_cast<std::uint16_t>((k * 5 + t) % 300)));
                }
            }
        }
        std::vector<std::uint8_t> bytes = out.take();
        scrambleCorpusBytes(CorpusFile::LocalProgression, bytes);
        return bytes;
    }();
    return file;
}

void BM_LoadLocalCorpus(benchmark::State& state) {
    auto const& file = localFile();
    for (auto _ : state) {
        LocalProgressionCorpus c;
        benchmark::DoNotOptimize(c.loadFromBinary(file.data(), file.size()));
    }
    state.SetLabel(std::to_string(file.size()) + " bytes");
}
BENCHMARK(BM_LoadLocalCorpus)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The shipped files, when present: TONQUILL_CORPUS_DIR, else "resources" below the working folder.
void BM_LoadShippedCorpora(benchmark::State& state) {
    char const* dir = std::getenv("TONQUILL_CORPUS_DIR");
    std::string const folder = dir ? dir : "resources";
    std::vector<std::uint8_t> chords;
    std::vector<std::uint8_t> progressions;
    // Both files are required. If either read fails, the benchmark is skipped before any timing.
    if (!tonquill::readWholeFile(folder + "/cc.bin", chords) || !tonquill::readWholeFile(folder + "/pc.bin", progressions)) {
        state.SkipWithError("no corpus files");
        return;
    }
    for (auto _ : state) {
        tonquill::ChordCorpus c;
        tonquill::LocalProgressionCorpus l;
        benchmark::DoNotOptimize(c.loadFromBinary(chords.data(), chords.size()));
        // Both loads run in one iteration, so the reported time is their sum.
        benchmark::DoNotOptimize(l.loadFromBinary(progressions.data(), progressions.size()));
    }
    state.SetLabel(std::to_string(chords.size()) + " + " + std::to_string(progressions.size()) + " bytes");
}
BENCHMARK(BM_LoadShippedCorpora)->Unit(benchmark::kMillisecond);

}  // namespace
