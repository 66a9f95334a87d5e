/*
 * Checks the shared plan helpers: the strict tone order behind sortPlanTones and planToneLess, and
 * how planShape turns written semitones into a sounding stack. The shape table pins planShape's
 * octave rules. Low lanes keep their heights, body tones are lifted above the low part, and top
 * and doubling tones are lifted above the body. In the KennyBarron style a high colour top drops
 * back an octave. The two helpers below build bare tones and plans so each case sets only what it
 * tests.
 */
#include "tonquill/voicing/harmonic_plan.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tonquill {
namespace {

using L = StyleLaneRole;
using T = ToneSemantic;

// Only lane, semitone and semantic are set, the semantic defaulting to root; every other field
// keeps its default.
PlanTone tone(L lane, int semitone, T semantic = T::root) {
    PlanTone t;
    t.lane = lane;
    t.semantic = semantic;
    t.semitone = semitone;
    return t;
}

// The name is fixed and only style and tones vary, so cases differ in nothing else.
HarmonicPlan plan(std::vector<PlanTone> tones, VoicingStyle style = VoicingStyle::GuideColor) {
    HarmonicPlan p;
    p.name = "test";
    p.style = style;
    p.tones = std::move(tones);
    return p;
}

// Order is by semitone first and by lane only on ties, e.g. Doubling at -12 sorts before Bass at
// 0; an equal pair is not less, so the order is strict.
TEST(HarmonicPlanTest, ToneOrderIsSemitoneThenLane) {
    std::vector<PlanTone> tones{tone(L::Top, 16), tone(L::Inner, 0), tone(L::Bass, 0), tone(L::Bass, -12),
                                tone(L::Color, 7), tone(L::GuidePrimary, 7)};
    sortPlanTones(tones);
    std::vector<std::pair<int, L>> got;
    for (PlanTone const& t : tones) got.emplace_back(t.semitone, t.lane);
    std::vector<std::pair<int, L>> const expected{{-12, L::Bass},        {0, L::Bass},  {0, L::Inner},
                                                  {7, L::GuidePrimary}, {7, L::Color}, {16, L::Top}};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(planToneLess(tone(L::Doubling, -12), tone(L::Bass, 0)));
    EXPECT_FALSE(planToneLess(tone(L::Bass, 0), tone(L::Bass, 0)));
}

struct ShapeCase {
    std::string label;
    HarmonicPlan plan;
    std::vector<int> expected;
};

class PlanShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(PlanShapeTest, Stacks) {
    EXPECT_EQ(planShape(GetParam().plan), GetParam().expected);
}

// A lifted tone lands on the first octave strictly above its floor: Top 4 over a body of 0, 4, 10
// becomes 16, Guide 4 on Bass 4 becomes 16, and Inner 0 over Bass 30 becomes 36. Without low lanes
// nothing is lifted. A lane value outside the named ones stays at 2 while Inner 3 rises above Bass
// 10 to 15. The output is always ascending.
std::vector<ShapeCase> shapeCases() {
    using V = VoicingStyle;
    // A doubling at 10 over a body topping at 4 still ends at 22, so being above the body is not
    // enough for it. In KennyBarron, a Top with a colour semantic that sits at 20 or more after
    // lifting drops an octave: 14 lifted to 26 returns to 14, 20 becomes 8, and 19 stays. A
    // non-colour top and a Color lane keep their heights.
    return {
        {"empty", plan({}), {}},
        {"guide_tones_third_on_top",
         plan({tone(L::Bass, 0), tone(L::GuidePrimary, 4, T::major3), tone(L::GuideSecondary, 10, T::flat7),
               tone(L::Top, 16, T::major3)}),
         {0, 4, 10, 16}},
        {"top_written_low_is_lifted",
         plan({tone(L::Bass, 0), tone(L::GuidePrimary, 4, T::major3), tone(L::GuideSecondary, 10, T::flat7),
               tone(L::Top, 4, T::major3)}),
         {0, 4, 10, 16}},
        {"guide_above_support_low", plan({tone(L::SupportLow, 14, T::ninth), tone(L::GuidePrimary, 4)}), {14, 16}},
        {"guide_equal_to_low_moves_an_octave", plan({tone(L::Bass, 4), tone(L::GuidePrimary, 4)}), {4, 16}},
        {"several_octaves_up", plan({tone(L::Bass, 30), tone(L::Inner, 0)}), {30, 36}},
        {"doubling_above_body",
         plan({tone(L::Bass, 0), tone(L::GuideSecondary, 22), tone(L::Doubling, 16)}),
         {0, 22, 28}},
        {"doubling_alone_on_top_of_body_moves_up",
         plan({tone(L::Bass, 0), tone(L::GuidePrimary, 4), tone(L::Doubling, 10)}),
         {0, 4, 22}},
        {"top_not_counted_in_body", plan({tone(L::Bass, 0), tone(L::Top, 7), tone(L::Inner, 4)}), {0, 4, 7}},
        {"no_low_lanes_nothing_lifted_to_low", plan({tone(L::GuidePrimary, 4), tone(L::Inner, -5)}), {-5, 4}},
        {"no_body_top_stays_above_low", plan({tone(L::Bass, -12), tone(L::Top, 7)}), {-12, 7}},
        {"low_lanes_never_move", plan({tone(L::Bass, 12), tone(L::SupportLow, -5)}), {-5, 12}},
        {"duplicates_collapse", plan({tone(L::Bass, 0), tone(L::Inner, 12), tone(L::Color, 24)}), {0, 12, 24}},
        {"unknown_lane_is_left_alone",
         plan({tone(L::Bass, 10), tone(static_cast<L>(8), 2), tone(L::Inner, 3)}),
         {2, 10, 15}},
        {"kenny_barron_lowers_top_colour",
         plan({tone(L::Bass, 0), tone(L::GuideSecondary, 22, T::flat7), tone(L::Top, 14, T::ninth)}, V::KennyBarron),
         {0, 14, 22}},
        {"other_style_keeps_top_colour",
         plan({tone(L::Bass, 0), tone(L::GuideSecondary, 22, T::flat7), tone(L::Top, 14, T::ninth)}, V::Anthem),
         {0, 22, 26}},
        {"kenny_barron_keeps_non_colour_top",
         plan({tone(L::Bass, 0), tone(L::GuideSecondary, 22, T::flat7), tone(L::Top, 16, T::major3)}, V::KennyBarron),
         {0, 22, 28}},
        {"kenny_barron_keeps_top_colour_below_twenty",
         plan({tone(L::Bass, 0), tone(L::Top, 19, T::thirteenth)}, V::KennyBarron),
         {0, 19}},
        {"kenny_barron_lowers_top_colour_at_twenty",
         plan({tone(L::Bass, 0), tone(L::Top, 20, T::flat13)}, V::KennyBarron),
         {0, 8}},
        {"kenny_barron_colour_lane_is_not_lowered",
         plan({tone(L::Bass, 0), tone(L::Color, 21, T::thirteenth)}, V::KennyBarron),
         {0, 21}},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanShapeTest, testing::ValuesIn(shapeCases()),
                         [](testing::TestParamInfo<ShapeCase> const& info) { return info.param.label; });

TEST(HarmonicPlanTest, ShapeLeavesThePlanUntouched) {
    HarmonicPlan const p = plan({tone(L::Bass, 0), tone(L::Inner, 10), tone(L::Top, 4)});
    HarmonicPlan const copy = p;
    // The shape holds the lifted top (4 as 16) while the plan still equals its copy, so planShape
    // works on its own result and not on the plan.
    EXPECT_EQ(planShape(p), (std::vector<int>{0, 10, 16}));
    EXPECT_EQ(p, copy);
}

TEST(HarmonicPlanTest, FarApartSemitonesDoNotOverflow) {
    // The semitones lie nearly the whole int32 range apart; the inner tone must still land in the
    // octave just above the bass without wrapping.
    int const high = std::numeric_limits<std::int32_t>::max() - 20;
    int const low = std::numeric_limits<std::int32_t>::min() + 5;
    auto const shape = planShape(plan({tone(L::Bass, high), tone(L::Inner, low)}));
    ASSERT_EQ(shape.size(), 2u);
    EXPECT_EQ(shape[0], high);
    EXPECT_GT(shape[1], high);
    // The difference is taken in long long so the check itself cannot overflow.
    EXPECT_LE(static_cast<long long>(shape[1]) - high, 12);
}

}  // namespace
}  // namespace tonquill
