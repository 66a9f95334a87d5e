// Key detection over chord lists of growing length (36 candidates each).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "tonquill/theory/key_detection.hpp"

namespace {

using tonquill::WeightedChordLike;

// Cycles through the 16-entry pool with i % 16. Length 4 takes the first four entries, and length
// 64 repeats the pool four times.
std::vector<WeightedChordLike> progression(std::size_t length) {
    // A mix of families, out-of-key chords and slash basses, as a real song list would have.
    static std::array<WeightedChordLike, 16> const pool{{
        {9, "m7", std::nullopt, 1.0},
        {2, "m9", std::nullopt, 1.0},
        {7, "7", std::nullopt, 1.0},
        {0, "maj7", std::nullopt, 1.0},
        {5, "maj7", std::nullopt, 1.0},
        {11, "m7b5", std::nullopt, 1.0},
        {4, "7b9", std::nullopt, 1.0},
        {9, "m", 4, 1.0},
        {10, "7", std::nullopt, 1.0},
        {3, "maj", std::nullopt, 1.0},
        {8, "maj7", std::nullopt, 1.0},
        {7, "sus4", std::nullopt, 1.0},
        {1, "dim7", std::nullopt, 1.0},
        {2, "m7", 7, 1.0},
        {7, "13", std::nullopt, 1.0},
        {0, "6", std::nullopt, 1.0},
    }};
    std::vector<WeightedChordLike> chords;
    for (std::size_t i = 0; i < length; ++i) chords.push_back(pool[i % pool.size()]);
    return chords;
}

void BM_DetectKeyDetailed(benchmark::State& state) {
    // range(0) is the Arg value. The list is built once, outside the timed loop.
    auto const chords = progression(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tonquill::detectKeyDetailed(chords));
    }
}

// Lengths 4, 16 and 64 show how the detection cost grows with list length. Times are reported in
// microseconds.
BENCHMARK(BM_DetectKeyDetailed)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
