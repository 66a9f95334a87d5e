// Live player latency: render of a 1-beat window on a dense 16-step row (p50, p99 and max per
// call), a window of 4,096 events, and a start that fills the 2048-span rhythm template.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "performance_bench_rows.hpp"
#include "tonquill/performance/trigger_program_player.hpp"

namespace {

using namespace tonquill;
using Clock = std::chrono::steady_clock;

// Measures the trigger program player's per-call latency with its own steady clock around each
// call, reported beside the benchmark's mean. PlayerSetup owns a program with two dense rows, the
// player and a 4,096-entry event buffer; each benchmark calls start once or in every iteration,
// and render after it, both writing into that buffer and setting count. reportPercentiles sorts
// the collected per-call times and adds p50, p99 and max counters.
struct PlayerSetup {
    std::unique_ptr<TriggerProgram> program = makeEmptyTriggerProgram();
    std::unique_ptr<TriggerProgramPlayer> player = std::make_unique<TriggerProgramPlayer>();
    std::vector<TriggerBeatEvent> events = std::vector<TriggerBeatEvent>(4096);
    std::size_t count = 0;

    PlayerSetup() {
        program->enabled = true;
        program->retriggerOnBlock = true;
        program->legato = true;
        program->phraseLengthBeats = 64.0;
        program->rows[0] = bench::denseRhythmRow(16, 16, 4.0, 0.25);   // dense 16-step row
        program->rows[1] = bench::denseRhythmRow(16, 16, 32.0, 0.2);   // fills the 2048-span template
    }
};

// Per-call percentiles in microseconds, as counters beside the mean.
void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    // No samples when the run had no iterations; returning early avoids indexing an empty vector.
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    // The index is q times the last index, rounded down: with 1,000 samples p99 picks index 989.
    auto const at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

void BM_RenderOneBeatWindow(benchmark::State& state) {
    PlayerSetup setup;
    // Argument 1 renders legato, 0 not.
    setup.program->legato = state.range(0) != 0;
    setup.player->start(*setup.program, 0, 100, 1, setup.events.data(), setup.events.size(), setup.count);
    std::vector<double> micros;
    // About a million samples are reserved up front so push_back never reallocates inside the
    // timed region; later iterations simply go unrecorded.
    micros.reserve(1 << 20);
    double beat = 0.0;
    for (auto _ : state) {
        auto const started = Clock::now();
        bool const ok = setup.player->render(beat, beat + 1.0, setup.events.data(), setup.events.size(), setup.count);
        auto const finished = Clock::now();
        benchmark::DoNotOptimize(ok);
        if (micros.size() < micros.capacity()) {
            micros.push_back(std::chrono::duration<double, std::micro>(finished - started).count());
        }
        // The window moves forward one beat per call and wraps to 0 after beat 1000, so renders
        // see a steady run of successive windows.
        beat = beat >= 1000.0 ? 0.0 : beat + 1.0;
    }
    state.counters["events"] = static_cast<double>(setup.count);
    reportPercentiles(state, micros);
}
BENCHMARK(BM_RenderOneBeatWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_RenderFullWindow(benchmark::State& state) {
    PlayerSetup setup;
    setup.program->legato = false;
    setup.player->start(*setup.program, 1, 100, 1, setup.events.data(), setup.events.size(), setup.count);
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        auto const started = Clock::now();
        // Every call renders the same 0 to 32 beat window against the state left by the single
        // start.
        bool const ok = setup.player->render(0.0, 32.0, setup.events.data(), setup.events.size(), setup.count);
        auto const finished = Clock::now();
        benchmark::DoNotOptimize(ok);
        if (micros.size() < micros.capacity()) {
            micros.push_back(std::chrono::duration<double, std::micro>(finished - started).count());
        }
    }
    state.counters["events"] = static_cast<double>(setup.count);
    reportPercentiles(state, micros);
}
BENCHMARK(BM_RenderFullWindow)->Unit(benchmark::kMicrosecond);

void BM_StartFillingTemplate(benchmark::State& state) {
    PlayerSetup setup;
    std::vector<double> micros;
    micros.reserve(1 << 20);
    // A different token goes to every start call, beginning at 1.
    std::uint64_t token = 1;
    for (auto _ : state) {
        auto const started = Clock::now();
        int const status =
            setup.player->start(*setup.program, 1, 100, token++, setup.events.data(), setup.events.size(), setup.count);
        auto const finished = Clock::now();
        benchmark::DoNotOptimize(status);
        if (micros.size() < micros.capacity()) {
            micros.push_back(std::chrono::duration<double, std::micro>(finished - started).count());
        }
    }
    // Reports how many spans the player's rhythm template holds after the last start.
    state.counters["spans"] = static_cast<double>(setup.player->rhythmTemplateCount());
    reportPercentiles(state, micros);
}
BENCHMARK(BM_StartFillingTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
