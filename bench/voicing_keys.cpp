// Voice leading in every key and style: a 16-chord jazz progression and a ii-V-I, transposed to
// each of the twelve keys, one style for every slot, through the progression request. Cold (a fresh
// session and an empty shape memo, as a new document resolves it in a fresh process) and warm (no
// session, the thread's caches kept from the previous call), with heap allocations per request.
// The cost should not depend on the key.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/voicing_shape.hpp"

// Heap allocations of the process so far, counted by the executable's replaced operator new.
std::uint64_t voicingBenchAllocationCount();

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 6> kStyles{"closed", "shell", "anthem", "split", "guide-color", "kenny-barron"};
constexpr std::array<std::string_view, 12> kRoots{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Semitones above the key's tonic and quality: Cmaj7 Am7 Dm7 G7 Em7 A7 Dm7 G7 C7 Fmaj7 Fm6 Bb7
// Em7b5 A7 Dm7 G7 in C major.
constexpr std::array<std::pair<int, std::string_view>, 16> kSixteen{{{0, "maj7"},
                                                                     {9, "m7"},
                                                                     {2, "m7"},
                                                                     {7, "7"},
                                                                     {4, "m7"},
                                                                     {9, "7"},
                                                                     {2, "m7"},
                                                                     {7, "7"},
                                                                     {0, "7"},
                                                                     {5, "maj7"},
                                                                     {5, "m6"},
                                                                     {10, "7"},
                                                                     {4, "m7b5"},
                                                                     {9, "7"},
                                                                     {2, "m7"},
                                                                     {7, "7"}}};
constexpr std::array<std::pair<int, std::string_view>, 3> kTwoFiveOne{{{2, "m7"}, {7, "7"}, {0, "maj7"}}};

template <std::size_t N>
json keyedRequest(std::array<std::pair<int, std::string_view>, N> const& chords, std::size_t style, std::size_t key) {
    json slots = json::array();
    for (auto const& [degree, quality] : chords) {
        std::string symbol(kRoots[(key + static_cast<std::size_t>(degree)) % kRoots.size()]);
        symbol += quality;
        slots.push_back({{"chord", symbol}, {"style", std::string(kStyles[style])}});
    }
    return {{"slots", std::move(slots)},
            {"key", {{"root", std::string(kRoots[key])}, {"mode", "major"}}},
            {"auto_voice_lead", true}};
}

void label(benchmark::State& state, std::size_t style, std::size_t key) {
    state.SetLabel(std::string(kStyles[style]) + " in " + std::string(kRoots[key]));
}

// `warm`: no session, the thread's caches as the previous call left them; otherwise a fresh
// session and an empty shape memo per call.
void runKeyed(benchmark::State& state, json const& request, bool warm) {
    if (warm) {
        tonquill::clearVoicerPortCaches();
        tonquill::clearVoicingShapeMemo();
        tonquill::compileProgressionVoicings(request, nullptr);
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // A fresh session does not reach the thread's shape memo: a cold call clears it too.
        if (!warm) tonquill::clearVoicingShapeMemo();
        tonquill::VoicerPortSessionState session;
        std::uint64_t const before = voicingBenchAllocationCount();
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, warm ? nullptr : &session);
        allocations += voicingBenchAllocationCount() - before;
        if (reply.type != "progression_voicings") state.SkipWithError(reply.payload.dump().c_str());
        benchmark::DoNotOptimize(reply);
    }
    state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

std::size_t styleArg(benchmark::State const& state) { return static_cast<std::size_t>(state.range(0)); }
std::size_t keyArg(benchmark::State const& state) { return static_cast<std::size_t>(state.range(1)); }

void BM_SixteenCold(benchmark::State& state) {
    runKeyed(state, keyedRequest(kSixteen, styleArg(state), keyArg(state)), false);
    label(state, styleArg(state), keyArg(state));
}

void BM_SixteenWarm(benchmark::State& state) {
    runKeyed(state, keyedRequest(kSixteen, styleArg(state), keyArg(state)), true);
    label(state, styleArg(state), keyArg(state));
}

void BM_TwoFiveOneCold(benchmark::State& state) {
    runKeyed(state, keyedRequest(kTwoFiveOne, styleArg(state), keyArg(state)), false);
    label(state, styleArg(state), keyArg(state));
}

void styleAndKey(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"style", "key"})->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
    bench->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SixteenCold)->Apply(styleAndKey);
BENCHMARK(BM_SixteenWarm)->Apply(styleAndKey);
BENCHMARK(BM_TwoFiveOneCold)->Apply(styleAndKey);

}  // namespace
