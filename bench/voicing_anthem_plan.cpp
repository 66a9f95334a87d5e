// Anthem and template plan builders, as plan selection calls them for one chord.
#include <benchmark/benchmark.h>

#include "tonquill/voicing/anthem_plan.hpp"
#include "tonquill/voicing/template_plans.hpp"

namespace tonquill {
namespace {

// Sets only the quality's intervals, so root, bass and every other field keep their default
// values.
Chord chordOf(std::vector<int> intervals) {
    Chord chord;
    chord.quality.intervals = std::move(intervals);
    return chord;
}

// Both variants plus the shape comparison that keeps the second only when it sounds different.
void BM_AnthemBothVariantsWithShapeDedup(benchmark::State& state, std::vector<int> intervals) {
    Chord const chord = chordOf(std::move(intervals));
    for (auto _ : state) {
        // The contract is derived inside the loop, so its cost counts toward each iteration, as in
        // a real selection.
        VoicingSemanticContract const contract = deriveVoicingSemanticContract(chord.quality);
        auto first = buildAnthemPlan(contract, false);
        auto second = buildAnthemPlan(contract, true);
        // Short-circuit evaluation: if either plan is empty, differs is false and planShape is
        // never called.
        bool const differs = first && second && planShape(*first) != planShape(*second);
        benchmark::DoNotOptimize(differs);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
    }
}
// The capture passes the interval vector by value. The triad {0, 4, 7} is the smallest case.
BENCHMARK_CAPTURE(BM_AnthemBothVariantsWithShapeDedup, triad, std::vector<int>{0, 4, 7});
// Six intervals reaching 21 semitones give the largest contract of the two captured cases.
BENCHMARK_CAPTURE(BM_AnthemBothVariantsWithShapeDedup, thirteenth, std::vector<int>{0, 4, 7, 10, 14, 21});

void BM_AnthemSingleFromChord(benchmark::State& state) {
    Chord const chord = chordOf({0, 4, 7, 10, 14});
    // The overload that takes the chord directly, for one variant only.
    for (auto _ : state) benchmark::DoNotOptimize(buildAnthemPlan(chord, false));
}
BENCHMARK(BM_AnthemSingleFromChord);

void BM_TemplatePlansOfStyle(benchmark::State& state, VoicingStyle style) {
    ChordQuality const quality{"maj9", {0, 4, 7, 11, 14}};
    // The analysis is computed once, outside the loop, so only the plan building is timed.
    ChordToneAnalysis const analysis = analyzeChordTones(quality, quality.symbol);
    for (auto _ : state) {
        // Builds every template of the style per iteration, so the time is for the whole style
        // rather than for one template.
        for (PlanTemplate const& t : planTemplatesForStyle(style)) {
            benchmark::DoNotOptimize(buildTemplatePlan(t, style, analysis));
        }
    }
}
BENCHMARK_CAPTURE(BM_TemplatePlansOfStyle, closed, VoicingStyle::Closed);
BENCHMARK_CAPTURE(BM_TemplatePlansOfStyle, kennyBarron, VoicingStyle::KennyBarron);

}  // namespace
}  // namespace tonquill
