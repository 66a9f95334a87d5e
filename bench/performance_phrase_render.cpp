// Cost of rendering a whole phrase (128 slots of 4 beats, 16 steps of 16 notes, 8 pages, legato:
// about 33,000 notes), of lowering a full plan into a trigger program, and of installing one.
#include <benchmark/benchmark.h>

#include "performance_bench_rows.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/rendered_phrase.hpp"
#include "tonquill/performance/trigger_program.hpp"

namespace {

using namespace tonquill;

// Times three stages of the performance pipeline on the same 128-slot legato dense plan: rendering
// a phrase against a matching 128-slot chord document, lowering the plan into a trigger program,
// and copying a lowered program into one already allocated. The render run takes the bass
// disposition from its argument, 0 or 1, and reports the main plus bass note count of the last
// render as a counter.
void BM_RenderDensePhrase(benchmark::State& state) {
    auto const document = bench::chordDocument(128);
    auto const plan = bench::densePlan(128, true);
    UserSettingsSection const settings{"flats", true, true};
    PerformancePlanCompiler const compiler;
    std::size_t notes = 0;
    for (auto _ : state) {
        auto phrase = compiler.renderPhrase(document, settings, plan, static_cast<BassDisposition>(state.range(0)));
        notes = phrase.mainNotes.size() + phrase.bassNotes.size();
        benchmark::DoNotOptimize(phrase);
    }
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_RenderDensePhrase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LowerTriggerProgram(benchmark::State& state) {
    auto const plan = bench::densePlan(128, true);
    PerformancePlanCompiler const compiler;
    for (auto _ : state) {
        auto lowered = compiler.lowerTriggerProgram(plan, 7);
        benchmark::DoNotOptimize(lowered.program.get());
    }
}
BENCHMARK(BM_LowerTriggerProgram)->Unit(benchmark::kMillisecond);

void BM_InstallTriggerProgram(benchmark::State& state) {
    // Lowered once outside the loop, so only the copy into the preallocated program is timed;
    // ClobberMemory keeps that copy from being optimised away.
    auto const lowered = PerformancePlanCompiler{}.lowerTriggerProgram(bench::densePlan(128, true), 7);
    auto installed = makeEmptyTriggerProgram();
    for (auto _ : state) {
        *installed = *lowered.program;
        benchmark::DoNotOptimize(installed.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstallTriggerProgram)->Unit(benchmark::kMillisecond);

}  // namespace
