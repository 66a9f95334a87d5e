// First-stage guide-colour and kenny-barron plans and the style layer planner, as plan
// selection calls them for one chord, plus the planner's widest possible search.
#include <benchmark/benchmark.h>

#include "tonquill/voicing/guide_color_plan.hpp"
#include "tonquill/voicing/kenny_barron_plan.hpp"
#include "tonquill/voicing/style_layer_descriptors.hpp"
#include "tonquill/voicing/style_layer_plan.hpp"

namespace tonquill {
namespace {

// A default Chord with only its intervals set; the root, bass and symbol keep their defaults,
// which every benchmark here shares.
Chord chordOf(std::vector<int> intervals) {
    Chord chord;
    chord.quality.intervals = std::move(intervals);
    return chord;
}

void BM_GuideColorSimplePlan(benchmark::State& state) {
    Chord const chord = chordOf({0, 4, 7, 10});
    for (auto _ : state) benchmark::DoNotOptimize(buildGuideColorSimplePlan(chord));
}
BENCHMARK(BM_GuideColorSimplePlan);

void BM_KennyBarronPlan(benchmark::State& state) {
    Chord const chord = chordOf({0, 4, 7, 10, 14, 21});
    for (auto _ : state) benchmark::DoNotOptimize(buildKennyBarronPlan(chord));
}
BENCHMARK(BM_KennyBarronPlan);

// Times only building the Split descriptors, with no chord involved.
void BM_StyleLayerDescriptors(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(styleLayerDescriptors(VoicingStyle::Split));
}
BENCHMARK(BM_StyleLayerDescriptors);

// The descriptor stage as plan selection runs it: descriptors built, then each one planned.
void BM_DescriptorStage(benchmark::State& state, VoicingStyle style, std::vector<int> intervals) {
    Chord const chord = chordOf(std::move(intervals));
    for (auto _ : state) {
        for (StyleLayerDescriptor const& d : styleLayerDescriptors(style)) {
            benchmark::DoNotOptimize(buildStyleLayerPlan(d, chord, style));
        }
    }
}
BENCHMARK_CAPTURE(BM_DescriptorStage, splitTriad, VoicingStyle::Split, std::vector<int>{0, 4, 7});
BENCHMARK_CAPTURE(BM_DescriptorStage, splitThirteenth, VoicingStyle::Split,
                  std::vector<int>{0, 4, 7, 10, 14, 21});
BENCHMARK_CAPTURE(BM_DescriptorStage, anthemTriad, VoicingStyle::Anthem, std::vector<int>{0, 4, 7});
BENCHMARK_CAPTURE(BM_DescriptorStage, guideColorNinth, VoicingStyle::GuideColor,
                  std::vector<int>{0, 4, 7, 10, 14});

// Six lanes that accept every category and six required tones: all 720 assignments.
void BM_WidestSearch(benchmark::State& state) {
    // Setting the minimum, preferred and maximum counts all to 6 leaves only six-tone plans, so
    // every lane must be filled.
    StyleLayerDescriptor d;
    d.name = "wide";
    d.tensionOnTop = true;
    d.minTones = d.preferredTones = d.maxTones = 6;
    // One lane object is reused and only its role changes before each push_back, so the six lanes
    // copy the same categories and semantics and differ only in role.
    StyleLayerSlot lane;
    lane.categories = {0, 1, 2, 3, 4};
    lane.semantics = {ToneSemantic::ninth, ToneSemantic::thirteenth};
    for (StyleLaneRole role :
         {StyleLaneRole::Bass, StyleLaneRole::SupportLow, StyleLaneRole::GuidePrimary,
          StyleLaneRole::GuideSecondary, StyleLaneRole::Color, StyleLaneRole::Top}) {
        lane.lane = role;
        d.layers.push_back(lane);
    }
    // Six intervals give six tones to place, one per lane, which makes the search cover every way
    // of assigning them.
    Chord const chord = chordOf({0, 4, 8, 10, 14, 21});
    for (auto _ : state)
        benchmark::DoNotOptimize(buildStyleLayerPlan(d, chord, VoicingStyle::Split));
}
BENCHMARK(BM_WidestSearch);

}  // namespace
}  // namespace tonquill
