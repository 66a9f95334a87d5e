// Speed of reading Roman numeral tokens, over a mix of plain, altered, marked and slash tokens.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tonquill/theory/roman_numeral_parse.hpp"

namespace {

std::vector<std::string> const& mixedTokens() {
    // A static list built on the first call and returned by reference, so neither benchmark copies
    // it per iteration.
    static std::vector<std::string> const tokens{
        "I",        "ii",      "iii",      "IV",       "V",        "vi",
        "vii\xC2\xB0", "V7",   "ii7",      "vi9",      "iv6",      "imaj7",
        "Im7",      "bVII",    "\xE2\x99\xAD" "VI", "b\xE2\x99\xAD" "VII", "#iv\xC2\xB0" "7",
        "vii\xC3\xB8" "7", "ii\xC3\xB8", "vii\xC3\xB8" "7b9", "III+7", "viio7", "I/V",
        "V7/IV",    "V/V",     "IVmaj7/V", "V7b9",     "bII7",     "V7sus4",   "iii11",
        "IIII",     "vii\xC2\xB0" "9",
    };
    return tokens;
}

void BM_ParseExtendedRomanDetailed(benchmark::State& state) {
    auto const& tokens = mixedTokens();
    // One fixed minor key with the natural scale, built once. Only the token changes between
    // iterations.
    tonquill::Key const key{9, tonquill::Mode::Minor, tonquill::MinorScaleType::Natural};
    std::size_t index = 0;
    for (auto _ : state) {
        auto parsed = tonquill::parseExtendedRomanDetailed(tokens[index], key);
        benchmark::DoNotOptimize(parsed);
        // Advances the index and returns it to 0 after the last token.
        index = index + 1 == tokens.size() ? 0 : index + 1;
    }
    // Each iteration reads exactly one token, so items per second equals tokens per second.
    state.SetItemsProcessed(state.iterations());
}
// Five repetitions, of which only the aggregates (mean, median and standard deviation) are
// printed.
BENCHMARK(BM_ParseExtendedRomanDetailed)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RomanTokenSpellingPreference(benchmark::State& state) {
    auto const& tokens = mixedTokens();
    std::size_t index = 0;
    for (auto _ : state) {
        // Takes no key, so the token alone decides the preference.
        auto preference = tonquill::romanTokenSpellingPreference(tokens[index]);
        benchmark::DoNotOptimize(preference);
        index = index + 1 == tokens.size() ? 0 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RomanTokenSpellingPreference)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
