// Roman numeral rendering speed over a mixed list of chord symbols and keys.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace {

using tonquill::Key;
using tonquill::MinorScaleType;
using tonquill::Mode;
using tonquill::RomanAnalysisKey;

std::vector<std::pair<std::string, RomanAnalysisKey>> const& mixedCases() {
    // The immediately invoked lambda builds the cases once, on the first call, and the key objects
    // are copied into each pair.
    static auto const cases = [] {
        RomanAnalysisKey const cMajor{Key{0, Mode::Major, MinorScaleType::Natural}, "C"};
        RomanAnalysisKey const ebMajor{Key{3, Mode::Major, MinorScaleType::Natural}, "Eb"};
        // Has the same Key fields as ebMajor and differs only in its name, so the pair times one
        // pitch set under two spellings.
        RomanAnalysisKey const dSharpMajor{Key{3, Mode::Major, MinorScaleType::Natural}, "D#"};
        RomanAnalysisKey const aMinor{Key{9, Mode::Minor, MinorScaleType::Natural}, "A"};
        // Melodic minor, the only case here whose scale type is not natural.
        RomanAnalysisKey const fSharpMelodic{Key{6, Mode::Minor, MinorScaleType::Melodic}, "F#"};
        return std::vector<std::pair<std::string, RomanAnalysisKey>>{
            {"C", cMajor},         {"Dm7", cMajor},       {"G7", cMajor},        {"Cmaj7/E", cMajor},
            {"Bm7b5", cMajor},     {"Bb7", cMajor},       {"C#dim7", cMajor},    {"Fmaj9#11", cMajor},
            {"Abmaj7", ebMajor},   {"Bb13", ebMajor},     {"Gm7/D", ebMajor},    {"F##m", dSharpMajor},
            {"G#7sus4", dSharpMajor}, {"E7", aMinor},     {"G#dim7", aMinor},    {"Dm9", aMinor},
            {"C#m(maj7)", fSharpMelodic}, {"E#\u00F87", fSharpMelodic}, {"Caug", cMajor}, {"G7(b9)/B", cMajor},
        };
    }();
    return cases;
}

void BM_DeriveRomanNumeralForSymbol_Mixed(benchmark::State& state) {
    auto const& cases = mixedCases();
    std::size_t i = 0;
    for (auto _ : state) {
        // The structured binding refers into the static case, so nothing is copied per iteration.
        auto const& [symbol, key] = cases[i];
        benchmark::DoNotOptimize(tonquill::deriveRomanNumeralForSymbol(symbol, key));
        if (++i == cases.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
// Ten repetitions, with only the aggregates reported, to steady the mean over the mixed cases.
BENCHMARK(BM_DeriveRomanNumeralForSymbol_Mixed)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_RenderDerivedChordForKey(benchmark::State& state) {
    RomanAnalysisKey const key{Key{6, Mode::Major, MinorScaleType::Natural}, "Gb"};
    // The same chord and key on every iteration, so this row times one rendering path over and
    // over.
    tonquill::ChordLike const chord{11, "maj7", 3};
    for (auto _ : state) {
        // The flag and both nullopt arguments are passed as given. The reply is kept by
        // DoNotOptimize.
        benchmark::DoNotOptimize(tonquill::renderDerivedChordForKey(chord, key, true, std::nullopt, std::nullopt));
    }
}
BENCHMARK(BM_RenderDerivedChordForKey)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
