// Cost of turning a chord into a voicing shape in each style: the plan stages run per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/voicing/plan_selection.hpp"
#include "tonquill/voicing/voicing_shape.hpp"

namespace {

using tonquill::VoicingStyle;

// Twelve interval sets in semitones above the root, from triads up to six-note chords, built on
// the first call and returned by const reference, so both benchmarks use the same chords and no
// iteration copies them.
std::vector<std::vector<int>> const& sampleQualities() {
    static std::vector<std::vector<int>> const qualities{
        {0, 4, 7},     {0, 3, 7},         {0, 4, 7, 10},        {0, 4, 7, 11},           {0, 3, 7, 10},
        {0, 3, 6, 10}, {0, 4, 7, 10, 14}, {0, 4, 7, 10, 14, 21}, {0, 4, 7, 10, 13, 15}, {0, 5, 7, 10},
        {0, 4, 7, 9, 14}, {0, 3, 7, 10, 14, 17}};
    return qualities;
}

// DenseRange(0, 5) casts 0 to 5 straight to VoicingStyle, so those enumerator values must each
// name a style; every iteration derives all twelve shapes, hence items processed is iterations
// times twelve.
void BM_DeriveVoicingShape(benchmark::State& state) {
    auto const style = static_cast<VoicingStyle>(state.range(0));
    for (auto _ : state) {
        for (auto const& intervals : sampleQualities()) {
            benchmark::DoNotOptimize(tonquill::deriveVoicingShape(style, intervals));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sampleQualities().size()));
    state.SetLabel(std::string(tonquill::voicingStyleId(style)));
}
BENCHMARK(BM_DeriveVoicingShape)->DenseRange(0, 5);

void BM_BuildStylePlans(benchmark::State& state) {
    auto const style = static_cast<VoicingStyle>(state.range(0));
    // The chords are built before the timed loop, so only buildStylePlans is measured; each has
    // root 0, an empty quality symbol, no bass and one of the twelve interval sets.
    std::vector<tonquill::Chord> chords;
    for (auto const& intervals : sampleQualities()) {
        chords.push_back(tonquill::Chord{0, tonquill::ChordQuality{"", intervals}, std::nullopt, ""});
    }
    for (auto _ : state) {
        for (auto const& chord : chords) benchmark::DoNotOptimize(tonquill::buildStylePlans(chord, style));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chords.size()));
    state.SetLabel(std::string(tonquill::voicingStyleId(style)));
}
BENCHMARK(BM_BuildStylePlans)->DenseRange(0, 5);

}  // namespace
