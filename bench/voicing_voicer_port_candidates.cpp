// Cost of the voicer port's candidate enumeration (ordinary anchors, hostile anchors and options,
// cache hits) and of the roughness measure (computed and cached).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/voicing/solver/enumerate/candidates.hpp"
#include "tonquill/voicing/solver/score/roughness.hpp"

namespace {

using namespace tonquill;

// Builds solver options around the register bottomNote to topNote. With Anthem, 5 notes and 48 to
// 70: maxNotes 6, span 22 so the span is limited to 14 through 30, top 74, bottom 43. With Closed,
// 3 notes and 48 to 55, the span of 7 is not limited (0 to 127).
VoicerPortOptions registerAround(int bottomNote, int topNote, int notes, VoicingStyle style, bool bassChanges) {
    VoicerPortOptions o;
    o.lowestOctave = -2;
    o.highestOctave = 1;
    o.allowBassChanges = bassChanges;
    o.allowDoubling = true;
    o.minNotes = notes;
    // Styles other than Closed allow one extra note, capped at twelve.
    o.maxNotes = std::min(notes + (style == VoicingStyle::Closed ? 0 : 1), 12);
    int const span = topNote - bottomNote;
    bool const limited = notes >= 5 || span >= 18;
    // std::max keeps the lower span bound at zero or above when the span is under 8.
    o.minSpan = limited ? std::max(span, 8) - 8 : 0;
    o.maxSpan = limited ? span + 8 : 127;
    o.top = topNote + 4;
    o.bottom = bottomNote - 5;
    o.style = style;
    return o;
}

struct Scenario {
    char const* chord;
    VoicerPortOptions options;
};

// Built once on first use; the order matters because BM_CandidatesCold selects by index 0 to 7 and
// BM_CandidatesCacheHit takes index 2, the KennyBarron C13.
std::vector<Scenario> const& scenarios() {
    static std::vector<Scenario> const list = [] {
        std::vector<Scenario> s;
        s.push_back({"C", registerAround(48, 55, 3, VoicingStyle::Closed, true)});
        s.push_back({"Cm9", registerAround(48, 70, 5, VoicingStyle::Anthem, true)});
        s.push_back({"C13", registerAround(43, 67, 6, VoicingStyle::KennyBarron, true)});
        s.push_back({"Cm11add13#5b9", registerAround(40, 73, 8, VoicingStyle::Anthem, true)});  // rich, generated anchor
        auto twelve = registerAround(36, 84, 12, VoicingStyle::Anthem, true);
        s.push_back({"C13#11", twelve});
        // The last three start from the 36 to 84 register and then widen or contradict its bounds:
        // int extremes for octaves and register, a span range of 200 to 400 against a 48-semitone
        // register, and bounds of plus or minus 100 octaves and 1000 with an unlimited note count.
        auto huge = registerAround(36, 84, 9, VoicingStyle::Anthem, true);
        huge.lowestOctave = std::numeric_limits<int>::min();
        huge.highestOctave = std::numeric_limits<int>::max();
        huge.bottom = std::numeric_limits<int>::min();
        huge.top = std::numeric_limits<int>::max();
        s.push_back({"C13", huge});
        auto impossible = registerAround(36, 84, 10, VoicingStyle::Anthem, true);
        impossible.minSpan = 200;
        impossible.maxSpan = 400;
        s.push_back({"C7#9#11b13", impossible});
        auto everything = registerAround(36, 84, 12, VoicingStyle::Anthem, true);
        everything.lowestOctave = -100;
        everything.highestOctave = 100;
        everything.bottom = -1000;
        everything.top = 1000;
        everything.maxNotes = std::numeric_limits<int>::max();
        s.push_back({"C13#11/Db", everything});
        return s;
    }();
    return list;
}

void BM_CandidatesCold(benchmark::State& state) {
    auto const& scenario = scenarios()[static_cast<std::size_t>(state.range(0))];
    Chord const chord = *Chord::parse(scenario.chord);
    std::size_t count = 0;
    for (auto _ : state) {
        // A new cache state each iteration, so every call enumerates from empty caches; the count
        // reported is the last iteration's list size, and result.list is dereferenced, so it must
        // be set.
        VoicerPortCacheState uncached(0, 0);
        auto result = generateChordCandidates(chord, scenario.options, uncached, std::nullopt);
        count = result.list->size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(scenario.chord);
    state.counters["voicings"] = static_cast<double>(count);
}
BENCHMARK(BM_CandidatesCold)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_CandidatesCacheHit(benchmark::State& state) {
    auto const& scenario = scenarios()[2];
    Chord const chord = *Chord::parse(scenario.chord);
    VoicerPortCacheState caches;
    // The warm-up call fills the caches before timing, so every timed call repeats the same chord
    // and options against them.
    generateChordCandidates(chord, scenario.options, caches, std::nullopt);
    for (auto _ : state) {
        auto result = generateChordCandidates(chord, scenario.options, caches, std::nullopt);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CandidatesCacheHit);

void BM_RoughnessComputed(benchmark::State& state) {
    std::vector<int> voicing;
    // Notes five semitones apart from 36, so an argument of 12 gives 36 through 91.
    for (int i = 0; i < state.range(0); ++i) voicing.push_back(36 + 5 * i);
    VoicerPortCacheState uncached(0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(voicingRoughness(voicing, uncached));
}
BENCHMARK(BM_RoughnessComputed)->Arg(3)->Arg(8)->Arg(12);

void BM_RoughnessCached(benchmark::State& state) {
    std::vector<int> const voicing{48, 52, 55, 59, 62};
    VoicerPortCacheState caches;
    // Computed once before timing, so the loop repeats the same five-note voicing against the
    // filled caches.
    voicingRoughness(voicing, caches);
    for (auto _ : state) benchmark::DoNotOptimize(voicingRoughness(voicing, caches));
}
BENCHMARK(BM_RoughnessCached);

}  // namespace
