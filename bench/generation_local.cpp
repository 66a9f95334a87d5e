// Local progression generation over the shipped corpora (TONQUILL_CORPUS_DIR, else "resources" below
// the working folder): one request per genre and length, the worst case of 12 attempts, and the
// largest lock context a request may carry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/generation/corpus/byte_writer.hpp"
#include "tonquill/generation/corpus/file_layout.hpp"
#include "tonquill/generation/corpus/init.hpp"
#include "tonquill/generation/corpus/scramble.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "tonquill/generation/local/genre.hpp"
#include "tonquill/generation/local/lock_context.hpp"

namespace {

using nlohmann::json;
using namespace tonquill;

struct Shipped {
    ChordCorpus chords;
    LocalProgressionCorpus templates;
    CorpusInitStatus status;
    Shipped() {
        char const* dir = std::getenv("TONQUILL_CORPUS_DIR");
        loadCorpusFiles(dir ? dir : "resources", chords, templates, status);
    }
    bool ok() const { return status.chordCorpusLoaded && status.progressionCorpusLoaded; }
};

Shipped const& shipped() {
    static Shipped const corpora;
    return corpora;
}

// The genre of a benchmark argument, as a request writes it.
std::string genreOf(benchmark::State const& state) {
    return std::string(genreDefinitions()[static_cast<std::size_t>(state.range(0))].displayName);
}

// 0 .. the last genre, as benchmark arguments.
std::int64_t const kLastGenre = static_cast<std::int64_t>(genreDefinitions().size()) - 1;

double threadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Times every request on its own and reports the median and the slowest one, in wall time and in
// this thread's CPU time (which a busy machine's preemptions do not inflate).
template <typename Request>
void timeRequests(benchmark::State& state, RecentLocalResults& recent, Request&& next) {
    if (!shipped().ok()) {
        state.SkipWithError("no corpus files");
        return;
    }
    LocalGenerationSources const sources{shipped().chords, shipped().templates, recent};
    std::vector<double> micros;
    double cpuMax = 0.0;
    for (auto _ : state) {
        json const request = next();
        double const cpuStart = threadCpuMicros();
        auto const start = std::chrono::steady_clock::now();
        CoreReply reply = handleGenerateLocalProgression(request, sources);
        auto const stop = std::chrono::steady_clock::now();
        cpuMax = std::max(cpuMax, threadCpuMicros() - cpuStart);
        benchmark::DoNotOptimize(reply);
        if (reply.type != "local_progression_result") state.SkipWithError(reply.payload.dump().c_str());
        micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) return;
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["max_us"] = micros.back();
    state.counters["cpu_max_us"] = cpuMax;
}

// A typical request: manual key in minor or major by turns, default temperature, shared memory.
void BM_LocalGeneration(benchmark::State& state) {
    std::string const genre = genreOf(state);
    int const length = static_cast<int>(state.range(1));
    RecentLocalResults recent;
    int n = 0;
    timeRequests(state, recent, [&] {
        ++n;
        return json{{"genre", genre},
                    {"length", length},
                    {"key", {{"root", n % 3 == 0 ? "F#" : "Eb"}, {"mode", n % 2 ? "minor" : "major"}}}};
    });
    state.SetLabel(genre);
}
BENCHMARK(BM_LocalGeneration)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kLastGenre, 1), {4, 6, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

// Automatic key at full temperature: every inner chord is attempted.
void BM_LocalGenerationAutoKeyHot(benchmark::State& state) {
    std::string const genre = genreOf(state);
    RecentLocalResults recent;
    timeRequests(state, recent, [&] { return json{{"genre", genre}, {"length", 8}, {"auto_key", true}, {"temperature", 1}}; });
    state.SetLabel(genre);
}
BENCHMARK(BM_LocalGenerationAutoKeyHot)->DenseRange(0, kLastGenre)->Unit(benchmark::kMicrosecond)->Iterations(400);

// The worst case: a sequential request whose progression is remembered runs all 12 attempts.
void BM_LocalGenerationTwelveAttempts(benchmark::State& state) {
    std::string const genre = genreOf(state);
    RecentLocalResults recent;
    json const request = {{"genre", genre},           {"length", 8},          {"key", {{"root", "Bb"}, {"mode", "minor"}}},
                          {"temperature", 1},         {"debug_sequential", true}, {"debug_trace", true}};
    timeRequests(state, recent, [&] { return request; });
    state.SetLabel(genre);
}
BENCHMARK(BM_LocalGenerationTwelveAttempts)->DenseRange(0, kLastGenre)->Unit(benchmark::kMicrosecond)->Iterations(200);

// One Pop + EDM template of 8 chords, in the file layout.
LocalProgressionCorpus const& oneTemplate() {
    static LocalProgressionCorpus const corpus = [] {
        std::vector<std::string> const romans = {"I", "vi", "IV", "V", "I", "vi", "iim7", "V"};
        CorpusByteWriter out;
        out.raw(local_corpus_layout::kMagic).u16(local_corpus_layout::kCurrentVersion).u16(1);
        out.str("popedm").u8(1).u8(8).u16(1);
        out.u8(8);
        for (auto const& token : romans) out.str(token);
        out.u8(0).u8(0).str("").str("").str("").u8(0).u16(0).u8(8).u8(8);
        for (auto const& token : romans) out.str(token);
        std::vector<std::uint8_t> bytes = out.take();
        scrambleCorpusBytes(CorpusFile::LocalProgression, bytes);
        LocalProgressionCorpus made;
        made.loadFromBinary(bytes.data(), bytes.size());
        return made;
    }();
    return corpus;
}

// The same worst case with engines seeded from /dev/urandom: the only template, kept as it is at
// temperature 0, is always remembered, so all 12 attempts run.
void BM_LocalGenerationTwelveRandomAttempts(benchmark::State& state) {
    if (!shipped().ok() || oneTemplate().pools().empty()) {
        state.SkipWithError("no corpus files");
        return;
    }
    json const request = {{"length", 8}, {"key", {{"root", "A"}, {"mode", "major"}}}, {"temperature", 0}};
    RecentLocalResults recent;
    LocalGenerationSources const sources{shipped().chords, oneTemplate(), recent};
    std::vector<double> micros;
    double cpuMax = 0.0;
    for (auto _ : state) {
        double const cpuStart = threadCpuMicros();
        auto const start = std::chrono::steady_clock::now();
        CoreReply reply = handleGenerateLocalProgression(request, sources);
        auto const stop = std::chrono::steady_clock::now();
        cpuMax = std::max(cpuMax, threadCpuMicros() - cpuStart);
        benchmark::DoNotOptimize(reply);
        micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["max_us"] = micros.back();
    state.counters["cpu_max_us"] = cpuMax;
}
BENCHMARK(BM_LocalGenerationTwelveRandomAttempts)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The largest lock context: 128 locked chords written in another key, all moved and spelled anew.
void BM_LocalGenerationFullLockContext(benchmark::State& state) {
    json slots = json::array();
    char const* const symbols[] = {"Dm7/F", "G7b9", "Cmaj9", "F#m7b5", "Bbmaj7#11", "Ab7/C", "E7#9", "Am(maj7)"};
    for (unsigned i = 0; i < kMaxLockedSlots; ++i) {
        slots.push_back({{"index", i * 2u}, {"type", "chord"}, {"symbol", symbols[i % 8]}});
    }
    json const request = {{"genre", "Jazz + Neo Soul"},
                          {"length", 8},
                          {"auto_key", true},
                          {"lockContext", {{"sourceKey", {{"root", "C"}, {"mode", "major"}}}, {"slots", slots}}}};
    RecentLocalResults recent;
    timeRequests(state, recent, [&] { return request; });
}
BENCHMARK(BM_LocalGenerationFullLockContext)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
