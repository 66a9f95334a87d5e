// Speed of chord-symbol parsing, quality lookup and rendering over a mixed symbol list,
// and the one-time cost of building the quality tables.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/quality_tables.hpp"
#include "tonquill/theory/quality_tables_detail.hpp"

namespace {

using namespace tonquill;

// Plain, extended, altered, glyph and alias spellings, slash chords.
std::vector<std::string> const& mixedSymbols() {
    static std::vector<std::string> const symbols = {
        "C",          "Am",           "G7",          "Fmaj7",       "Dm7",
        "E7b9",       "Bbmaj9",       "F#m7b5",      "Ab13",        "Db7#11",
        "Ebm9",       "Gsus4",        "C6/9",        "Cm/M7",       "Bdim7",
        "Eaug",       "A7alt",        "D9sus4",      "Gm11",        "C13b9#11",
        "F#7\xE2\x99\xAF" "5",        "B7\xE2\x99\xAD" "9",          "E\xCE\x94" "7",
        "A\xC2\xB0",  "D\xC3\xB8" "7", "C\xE2\x96\xB3" "9",          "G7(b9)",
        "Fm7(b5)",    "Bbmaj7(#11)",  "Cmin7",       "D-7",         "EbMaj7",
        "AbM9",       "Gmi9",         "E+",          "Co7",         "Ddom7",
        "Fmin-maj7",  "C13add11",     "Bb7sus",      "Cmaj7/E",     "G7/B",
        "Am/G",       "D/F#",         "F/C",         "Ebm7/Db",     "C7b9/Bb",
        "Ab6/9",      "Gm7b5/Db",     "cbb7",
    };
    return symbols;
}

// Strips each symbol down to its quality text: drop the first character (the root letter), then
// one accidental if it is an ASCII 'b' or '#', then cut at the first '/'. For example, "F#m7b5"
// gives "m7b5", "Cmaj7/E" gives "maj7" and "cbb7" gives "b7". Every symbol must have at least one
// character for the first remove_prefix.
std::vector<std::string> qualityTexts() {
    std::vector<std::string> out;
    for (std::string const& symbol : mixedSymbols()) {
        std::string_view rest = symbol;
        rest.remove_prefix(1);
        if (!rest.empty() && (rest[0] == 'b' || rest[0] == '#')) rest.remove_prefix(1);
        // When there is no '/', find returns npos and substr(0, npos) keeps the whole rest.
        out.emplace_back(rest.substr(0, rest.find('/')));
    }
    return out;
}

// Only symbols that Chord::parse accepts are kept, so this list can be shorter than
// mixedSymbols(). The benchmarks index it from zero, so at least one symbol must parse.
std::vector<Chord> parsedChords() {
    std::vector<Chord> out;
    for (std::string const& symbol : mixedSymbols()) {
        if (auto chord = Chord::parse(symbol)) out.push_back(*chord);
    }
    return out;
}

// Each iteration handles one item of the list, so the reported time is per call.
void BM_ChordParse(benchmark::State& state) {
    auto const& symbols = mixedSymbols();
    std::size_t i = 0;
    for (auto _ : state) {
        // DoNotOptimize keeps the parse result alive so the call is not removed as dead code.
        benchmark::DoNotOptimize(Chord::parse(symbols[i]));
        // Wraps the index back to 0 after the last item, so a long run visits the list over and
        // over in the same order.
        if (++i == symbols.size()) i = 0;
    }
}
BENCHMARK(BM_ChordParse);

void BM_QualityFromSymbol(benchmark::State& state) {
    // The texts are built before the timed loop, so their construction is not part of the measured
    // time.
    std::vector<std::string> const texts = qualityTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChordQuality::fromSymbol(texts[i]));
        if (++i == texts.size()) i = 0;
    }
}
BENCHMARK(BM_QualityFromSymbol);

void BM_ChordSymbol(benchmark::State& state) {
    std::vector<Chord> const chords = parsedChords();
    std::size_t i = 0;
    for (auto _ : state) {
        // (i & 1) alternates the flag: false for even indexes and true for odd ones, so both
        // renderings are timed in equal share.
        benchmark::DoNotOptimize(chords[i].symbol((i & 1) != 0));
        if (++i == chords.size()) i = 0;
    }
}
BENCHMARK(BM_ChordSymbol);

void BM_ChordPitchClasses(benchmark::State& state) {
    std::vector<Chord> const chords = parsedChords();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chords[i].pitchClasses());
        if (++i == chords.size()) i = 0;
    }
}
BENCHMARK(BM_ChordPitchClasses);

void BM_ChordIntervalsCanonical(benchmark::State& state) {
    std::vector<std::string> symbols;
    // Uses each parsed chord's own quality symbol as the lookup text.
    for (Chord const& chord : parsedChords()) symbols.push_back(chord.quality.symbol);
    symbols.push_back("M7");  // not canonical: the default triad
    std::size_t i = 0;
    for (auto _ : state) {
        // The result is bound by address, so DoNotOptimize receives a pointer to the returned
        // object rather than a copy of it.
        benchmark::DoNotOptimize(&chordIntervalsCanonical(symbols[i]));
        if (++i == symbols.size()) i = 0;
    }
}
BENCHMARK(BM_ChordIntervalsCanonical);

void BM_ParseProgression(benchmark::State& state) {
    std::string text;
    // Gives one text such as "C | % Am | % G7 | % ...", with the separator also after the last
    // symbol.
    for (std::string const& symbol : mixedSymbols()) text += symbol + " | % ";
    for (auto _ : state) benchmark::DoNotOptimize(parseProgressionWithErrors(text));
    // Each iteration parses the whole text once, so bytes equal iterations times the text length,
    // and the report shows throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseProgression);

void BM_BuildCanonicalTable(benchmark::State& state) {
    // Each iteration builds the table from scratch, which measures the one-time setup cost rather
    // than the cost of a lookup.
    for (auto _ : state) benchmark::DoNotOptimize(detail::buildCanonicalQualityTable());
}
BENCHMARK(BM_BuildCanonicalTable)->Unit(benchmark::kMicrosecond);

void BM_BuildAliasTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(detail::buildQualityAliasTable());
}
BENCHMARK(BM_BuildAliasTable)->Unit(benchmark::kMicrosecond);

void BM_BuildBothTables(benchmark::State& state) {
    for (auto _ : state) {
        // Both builders run in one iteration, so this result can be compared with the sum of the
        // two separate rows.
        benchmark::DoNotOptimize(detail::buildCanonicalQualityTable());
        benchmark::DoNotOptimize(detail::buildQualityAliasTable());
    }
}
BENCHMARK(BM_BuildBothTables)->Unit(benchmark::kMicrosecond);

}  // namespace
