// Worst cases a musician can reach with automatic voice leading (128 rich slots behind large
// anchors, with peak memory) and the cold ii-V-I request of every style with its heap allocations.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/voicing/progression/voicing.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/voicing_shape.hpp"

// Heap allocations of the process so far, counted by the executable's replaced operator new.
std::uint64_t voicingBenchAllocationCount();

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 8> kRich{"C13#11", "F7alt",    "Bb13b9",   "Eb9#11",
                                                "Ab13",   "Db7#9b13", "Gb13sus4", "B7b9#11"};
constexpr std::array<std::string_view, 12> kRoots{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr std::array<std::string_view, 11> kRichQualities{"13#11", "7alt",  "13b9",   "9#11", "13",  "7#9b13",
                                                          "13sus4", "7b9#11", "maj9#11", "m11", "7b9b13"};

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void run(benchmark::State& state, json const& request) {
    for (auto _ : state) {
        state.PauseTiming();
        tonquill::clearVoicerPortCaches();
        tonquill::clearVoicingShapeMemo();
        state.ResumeTiming();
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, nullptr);
        if (reply.type != "progression_voicings") state.SkipWithError(reply.payload.dump().c_str());
        benchmark::DoNotOptimize(reply);
    }
    reportPeakMemory(state);
}

json voiceLed(json slots) {
    return {{"slots", std::move(slots)},
            {"key", {{"root", "C"}}},
            {"auto_voice_lead", true},
            {"allow_bass_changes", true}};
}

// 128 different rich chords in anthem style behind the widest anchor a style generates (nine notes).
void BM_Extreme128DifferentRichNineNoteAnchor(benchmark::State& state) {
    json slots = json::array();
    for (std::size_t i = 0; i < 128; ++i) {
        std::string const symbol =
            std::string(kRoots[i % kRoots.size()]) + std::string(kRichQualities[(i / kRoots.size()) % kRichQualities.size()]);
        slots.push_back({{"chord", symbol}, {"style", "anthem"}});
    }
    slots[0]["chord"] = "C11add13#5b9#9/G";
    slots[0]["inversion"] = 8;
    run(state, voiceLed(std::move(slots)));
}
BENCHMARK(BM_Extreme128DifferentRichNineNoteAnchor)->Unit(benchmark::kMillisecond)->Iterations(2);

// 128 slots of eight rich chords with a twelve-note manual anchor every 32 slots.
void BM_Extreme128RichFourTwelveNoteAnchors(benchmark::State& state) {
    json slots = json::array();
    for (std::size_t i = 0; i < 128; ++i) {
        slots.push_back({{"chord", std::string(kRich[i % kRich.size()])}, {"style", "anthem"}});
        if (i % 32 == 0) {
            slots[i]["manual_midi"] = {48, 52, 55, 58, 62, 66, 69, 72, 76, 79, 82, 86};
            slots[i]["auto_voiced"] = false;
        }
    }
    run(state, voiceLed(std::move(slots)));
}
BENCHMARK(BM_Extreme128RichFourTwelveNoteAnchors)->Unit(benchmark::kMillisecond)->Iterations(2);

// Dm7 G7 Cmaj7 in one style with a fresh session per call, as a new document resolves it.
void BM_ColdTwoFiveOne(benchmark::State& state) {
    static constexpr std::array<std::string_view, 6> kStyles{"closed", "shell", "anthem",
                                                             "split",  "guide-color", "kenny-barron"};
    auto const style = std::string(kStyles[static_cast<std::size_t>(state.range(0))]);
    json slots = json::array();
    for (char const* chord : {"Dm7", "G7", "Cmaj7"}) slots.push_back({{"chord", chord}, {"style", style}});
    json const request = {{"slots", std::move(slots)}, {"key", {{"root", "C"}}}, {"auto_voice_lead", true}};
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // A fresh session does not reach the thread's shape memo.
        tonquill::clearVoicingShapeMemo();
        tonquill::VoicerPortSessionState session;
        std::uint64_t const before = voicingBenchAllocationCount();
        tonquill::CoreReply reply = tonquill::compileProgressionVoicings(request, &session);
        allocations += voicingBenchAllocationCount() - before;
        if (reply.type != "progression_voicings") state.SkipWithError(reply.payload.dump().c_str());
        benchmark::DoNotOptimize(reply);
    }
    state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetLabel(style);
}
BENCHMARK(BM_ColdTwoFiveOne)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
