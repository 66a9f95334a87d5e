// Cost of single-chord voicing to MIDI per style over a mixed set of qualities, roots, inversions
// and slash basses (mean, per-input median and slowest input, allocations per call), and of the shape alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tonquill/voicing/voicing_midi.hpp"
#include "tonquill/voicing/voicing_shape.hpp"

// Counts every plain allocation of the process so the benchmarks can report allocations per call.
namespace {
std::atomic<std::uint64_t> g_allocations{0};
// Out of line so the compiler does not pair an inlined new with free() and warn.
[[gnu::noinline]] void releaseBlock(void* p) noexcept { std::free(p); }
}  // namespace

// Read by the other voicing benchmarks of this executable.
std::uint64_t voicingBenchAllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { releaseBlock(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

namespace {

using namespace tonquill;

struct BenchCase {
    Chord chord;
    VoicingOptions options;
    int transpose = 0;
};

// Triads, sevenths, extended, altered, suspended and added-tone qualities on all twelve roots,
// with inversions -2..3, every third case a slash bass, every fifth a drop bass and a transposition.
std::vector<BenchCase> const& mixedCases() {
    static std::vector<BenchCase> const cases = [] {
        char const* const qualities[] = {"",     "m",     "7",      "maj7", "m7",   "m7b5", "dim7",
                                         "9",    "13",    "7b9",    "7#11", "sus4", "6/9",  "add9",
                                         "m11",  "7alt",  "maj9#11", "aug", "5",    "m6"};
        std::vector<BenchCase> out;
        int n = 0;
        for (char const* quality : qualities) {
            auto const parsed = Chord::parse(std::string("C") + quality);
            if (!parsed) continue;
            for (int root = 0; root < 12; ++root, ++n) {
                BenchCase c;
                c.chord = *parsed;
                c.chord.root = static_cast<PitchClass>(root);
                if (n % 3 == 0) c.chord.bass = static_cast<PitchClass>((root + 4 + n % 5) % 12);
                c.options = VoicingOptions{n % 7 == 0 ? -1 : 0, n % 5 == 0, n % 6 - 2};
                c.transpose = n % 5 == 0 ? (n % 11) - 5 : 0;
                out.push_back(std::move(c));
            }
        }
        return out;
    }();
    return cases;
}

double nanosPerCall(BenchCase const& c, VoicingStyle style) {
    constexpr int kBatch = 16;
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        auto const start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(voiceChordToMidi(c.chord, style, kDefaultVoicingOctave, c.options, c.transpose));
        }
        std::chrono::duration<double, std::nano> const took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / kBatch);
    }
    return best;
}

// One call per iteration, cycling through the set: the reported time is the mean per call.
// Counters: per-input median and slowest input (µs), and allocations per call.
void BM_VoiceChordToMidi(benchmark::State& state) {
    auto const style = static_cast<VoicingStyle>(state.range(0));
    auto const& cases = mixedCases();
    std::size_t i = 0;
    std::uint64_t const allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        BenchCase const& c = cases[i];
        benchmark::DoNotOptimize(voiceChordToMidi(c.chord, style, kDefaultVoicingOctave, c.options, c.transpose));
        if (++i == cases.size()) i = 0;
    }
    std::uint64_t const allocations = g_allocations.load() - allocationsBefore;

    // Measured after the timed loop, which has already stopped the clock.
    std::vector<double> perInput;
    perInput.reserve(cases.size());
    for (BenchCase const& c : cases) perInput.push_back(nanosPerCall(c, style));
    std::sort(perInput.begin(), perInput.end());

    state.counters["median_us"] = perInput[perInput.size() / 2] / 1000.0;
    state.counters["worst_us"] = perInput.back() / 1000.0;
    state.counters["allocs_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.SetLabel(std::string(voicingStyleId(style)) + ", " + std::to_string(cases.size()) + " inputs");
}
BENCHMARK(BM_VoiceChordToMidi)->DenseRange(0, 5);

// The shape alone over the same qualities, for the share of the plan stages in the full call.
void BM_VoicingShapeOfMixedSet(benchmark::State& state) {
    auto const style = static_cast<VoicingStyle>(state.range(0));
    auto const& cases = mixedCases();
    std::size_t i = 0;
    std::uint64_t const allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(deriveVoicingShape(style, cases[i].chord.quality.intervals));
        if (++i == cases.size()) i = 0;
    }
    state.counters["allocs_per_call"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) /
        static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.SetLabel(std::string(voicingStyleId(style)));
}
BENCHMARK(BM_VoicingShapeOfMixedSet)->DenseRange(0, 5);

}  // namespace
