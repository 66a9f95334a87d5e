// Cost of listing the modifier buttons for a chord, the work behind every chord-editor refresh.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_modifiers.hpp"

namespace {

using namespace tonquill;

// Throws when the text does not parse, so a bad fixture stops the benchmark setup instead of
// timing a default chord.
Chord chordOf(char const* text) {
    std::optional<Chord> chord = Chord::parse(text);
    if (!chord) throw std::runtime_error(std::string("unparsable chord ") + text);
    return *chord;
}

void BM_AvailableModifiersSeventh(benchmark::State& state) {
    Chord const chord = chordOf("G7");
    // An empty selection gives the baseline with nothing chosen.
    std::vector<std::string> const none;
    for (auto _ : state) benchmark::DoNotOptimize(getAvailableModifiers(chord, none));
}
BENCHMARK(BM_AvailableModifiersSeventh);

void BM_AvailableModifiersSeventhWithSelection(benchmark::State& state) {
    Chord const chord = chordOf("Dm7/A");
    // The selection ids are passed as given. Five of them are marked here, including the slash
    // entry for the A bass.
    std::vector<std::string> const selection{"third-minor", "fifth-perfect", "seventh-flat7",
                                             "ninth-9", "slash"};
    for (auto _ : state) benchmark::DoNotOptimize(getAvailableModifiers(chord, selection));
}
BENCHMARK(BM_AvailableModifiersSeventhWithSelection);

void BM_ApplyModifiers(benchmark::State& state) {
    Chord const chord = chordOf("Cmaj7");
    std::vector<std::string> const selection{"third-major", "fifth-perfect", "seventh-major7",
                                             "ninth-9", "eleventh-sharp11"};
    // Times building the altered chord from the five selections, rather than listing the choices.
    for (auto _ : state) benchmark::DoNotOptimize(applyModifiers(chord, selection));
}
BENCHMARK(BM_ApplyModifiers);

}  // namespace
