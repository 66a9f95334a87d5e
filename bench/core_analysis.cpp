// Progression analyses over a 16-chord song: transposition, Roman recalculation (with and
// without a mode change), token parsing and the key detection request.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/core/key_detection_request.hpp"
#include "tonquill/core/progression_parse_request.hpp"
#include "tonquill/core/roman_recalculation.hpp"
#include "tonquill/core/transposition.hpp"

namespace {

using nlohmann::json;

// Families, borrowed chords, secondary dominants and slash basses, as a real song has them.
constexpr std::array<std::string_view, 16> kSong{"Cmaj7", "Am7",  "Dm9",   "G7b9",  "Em7",   "A7",
                                                 "Dm7",   "Fm6",  "C/E",   "Ebmaj7", "Abmaj7", "Bb7",
                                                 "F#m7b5", "B7",  "Gsus4", "C6"};

// Builds the 16 symbols of kSong as a JSON array of plain strings, in song order; each benchmark
// calls it once while building its request, so this construction is never inside the timed loop.
json chordArray() {
    json chords = json::array();
    for (auto const symbol : kSong) chords.push_back(symbol);
    return chords;
}

// Wraps each symbol as an object with "type" "chord" and its "symbol", the token form that both
// the progression parse and key detection requests are given here.
json tokenArray() {
    json tokens = json::array();
    for (auto const symbol : kSong) tokens.push_back(json{{"type", "chord"}, {"symbol", symbol}});
    return tokens;
}

// One C major key object, with minorScaleType set even though the mode is major, shared by the
// transposition, recalculation and parse requests.
json cMajor() { return json{{"root", "C"}, {"mode", "major"}, {"minorScaleType", "natural"}}; }

// Arg 0 sends a request that shifts by zero semitones and Arg 3 one that shifts by three, so the
// two runs separate the fixed cost of the pass from the work of moving every chord.
void BM_TransposeSixteenChords(benchmark::State& state) {
    json const request = {{"request_id", "tx"}, {"chords", chordArray()}, {"key", cMajor()},
                          {"semitones", state.range(0)}, {"keyLinked", true},
                          {"spellingPreference", "fifths"}, {"simplifyAccidentals", true}};
    for (auto _ : state) benchmark::DoNotOptimize(tonquill::transformProgressionCore(request));
}
BENCHMARK(BM_TransposeSixteenChords)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// Left non-const because the Arg 1 variant adds keys before the loop; the request is still built
// only once per run.
void BM_RecalculateRomansSixteenChords(benchmark::State& state) {
    json request = {{"request_id", "tx"}, {"chords", chordArray()}, {"key", cMajor()},
                    {"spellingPreference", "fifths"}, {"simplifyAccidentals", true}};
    // With Arg 0 the old mode keys are absent, so only the Roman numerals are recalculated; Arg 1
    // adds them so the request also carries a mode change.
    if (state.range(0) != 0) {  // set_parallel_mode: C minor moved to C major
        request["keyLinked"] = true;
        request["oldMode"] = "minor";
        request["oldMinorScaleType"] = "natural";
    }
    for (auto _ : state) benchmark::DoNotOptimize(tonquill::recalculateRomansCore(request));
}
BENCHMARK(BM_RecalculateRomansSixteenChords)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ParseProgressionSixteenTokens(benchmark::State& state) {
    json const request = {{"tokens", tokenArray()}, {"key", cMajor()}, {"request_id", "p"}};
    for (auto _ : state) benchmark::DoNotOptimize(tonquill::handleParseProgressionRequest(request));
}
BENCHMARK(BM_ParseProgressionSixteenTokens)->Unit(benchmark::kMicrosecond);

// Unlike the parse request, no key is sent, since detecting the key is the work being measured.
void BM_DetectKeySixteenTokens(benchmark::State& state) {
    json const request = {{"tokens", tokenArray()}, {"request_id", "k"}};
    for (auto _ : state) benchmark::DoNotOptimize(tonquill::handleDetectKey(request));
}
BENCHMARK(BM_DetectKeySixteenTokens)->Unit(benchmark::kMicrosecond);

}  // namespace
