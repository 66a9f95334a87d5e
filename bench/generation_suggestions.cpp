// The get_suggestions request against the shipped chord corpus: eight context chords in the normal
// and the shuffled mode (200 followers per lookup), and a progression of 10,000 previous chords.
// Run with --benchmark_repetitions=9 for medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/suggestions/request.hpp"

namespace {

using nlohmann::json;
using namespace tonquill;

// The shipped file: TONQUILL_CORPUS_DIR, else "resources" below the working folder.
ChordCorpus const& shippedCorpus() {
    // The file is read once and kept. A missing or unreadable file leaves an empty corpus, which
    // run detects.
    static ChordCorpus const corpus = [] {
        char const* dir = std::getenv("TONQUILL_CORPUS_DIR");
        std::string const folder = dir ? dir : "resources";
        ChordCorpus loaded;
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(folder + "/cc.bin", bytes)) loaded.loadFromBinary(bytes.data(), bytes.size());
        return loaded;
    }();
    return corpus;
}

// A fresh object is returned on each call, so the variants can edit their copy without touching
// the others.
json eightChords() {
    return {{"type", "get_suggestions"},
            {"root", "C"},
            {"mode", "major"},
            {"prevChords", {"Cmaj7", "Am7", "Dm7", "G7", "Em7", "A7", "Dm7", "G7"}},
            {"nextChord", "Cmaj7"},
            {"voicingStyle", "closed"}};
}

void run(benchmark::State& state, json const& request) {
    auto const& corpus = shippedCorpus();
    // A corpus with no bigram rows means the file was missing or did not load, so the run is
    // skipped instead of timing empty replies.
    if (corpus.bigramRowCount() == 0) {
        state.SkipWithError("no corpus file (run from the repository or set TONQUILL_CORPUS_DIR)");
        return;
    }
    std::size_t items = 0;
    for (auto _ : state) {
        auto reply = handleGetSuggestions(request, corpus);
        // Only the last reply's count is kept and reported as a counter.
        items = reply.payload["suggestions"].size();
        benchmark::DoNotOptimize(reply);
    }
    state.counters["suggestions"] = static_cast<double>(items);
}

void BM_SuggestionsEightChords(benchmark::State& state) { run(state, eightChords()); }

void BM_SuggestionsEightChordsShuffled(benchmark::State& state) {
    json request = eightChords();
    request["shuffleMode"] = true;
    // A fixed seed makes every iteration shuffle the same way, so the timings stay comparable.
    request["shuffleSeed"] = "bench";
    run(state, request);
}

void BM_SuggestionsTenThousandChords(benchmark::State& state) {
    char const* const cycle[] = {"C", "Am7", "Fmaj7", "G7", "Em", "A7/C#", "Dm9", "G7sus4"};
    json previous = json::array();
    // The 8-chord cycle is repeated 1250 times, so chord i is cycle[i % 8].
    for (int i = 0; i < 10000; ++i) previous.push_back(cycle[i % 8]);
    json request = eightChords();
    // Only the previous chords are replaced, while key, next chord and voicing stay as in
    // eightChords.
    request["prevChords"] = previous;
    run(state, request);
}

BENCHMARK(BM_SuggestionsEightChords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuggestionsEightChordsShuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuggestionsTenThousandChords)->Unit(benchmark::kMillisecond);

}  // namespace
