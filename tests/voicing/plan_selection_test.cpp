/*
 * Checks how plans are chosen for a chord and style. buildStylePlans tries the style's own
 * builder, then its descriptor plan, then its template plans, and keeps the output of the first
 * stage that yields anything. buildStylePlanVariant builds one plan by name within the style, and
 * buildFirstStylePlan builds only the selection's first plan. Results are reduced to name and
 * shape pairs for comparison, and the tests check that only the chord's quality intervals affect
 * any of them.
 */
#include "tonquill/voicing/plan_selection.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tonquill/voicing/anthem_plan.hpp"
#include "tonquill/voicing/guide_color_plan.hpp"
#include "tonquill/voicing/kenny_barron_plan.hpp"
#include "tonquill/voicing/style_layer_descriptors.hpp"
#include "tonquill/voicing/style_layer_plan.hpp"
#include "voicing_test_support.hpp"

namespace tonquill {
namespace {

using test_support::chordOfIntervals;

using S = VoicingStyle;

// Name and stacked shape of one plan, compared with defaulted equality; PrintTo writes it as the
// name followed by the shape.
struct NamedShape {
    std::string name;
    std::vector<int> shape;
    friend bool operator==(NamedShape const&, NamedShape const&) = default;
};

void PrintTo(NamedShape const& value, std::ostream* os) {
    *os << value.name << testing::PrintToString(value.shape);
}

// Plan order is kept, so the comparisons also check which plan comes first.
std::vector<NamedShape> summary(std::vector<HarmonicPlan> const& plans) {
    std::vector<NamedShape> result;
    for (HarmonicPlan const& plan : plans) result.push_back({plan.name, planShape(plan)});
    return result;
}

struct SelectionCase {
    S style;
    std::vector<int> intervals;
    std::vector<NamedShape> expected;
};

TEST(PlanSelectionTest, FirstStageThatYieldsWins) {
    // Rows by stage: own builders when they accept the chord; descriptor plans when they decline,
    // such as guide-color for a ninth or a triad and kenny-barron for a triad. Split with both 9
    // and 10 falls through to its two templates. Closed and Shell go straight to templates, while
    // style 9 gets only closed-core, one plan fewer than Closed. An empty vector comes back when
    // nothing fits.
    SelectionCase const cases[] = {
        // Own builders first.
        {S::GuideColor, {0, 4, 7, 10}, {{"guide-color-simple", {0, 4, 10, 16}}}},
        {S::KennyBarron, {0, 4, 7, 10, 14}, {{"kenny-barron", {0, 7, 14, 16, 22}}}},
        {S::Anthem, {0, 4, 7}, {{"anthem-full", {-12, 0, 4, 7, 12, 16}}}},
        // Declined by the own builder: the descriptor plan.
        {S::GuideColor, {0, 4, 7, 10, 14}, {{"guide-color", {0, 4, 7, 10, 14}}}},
        {S::GuideColor, {0, 4, 7}, {{"guide-color", {0, 4, 7}}}},
        {S::KennyBarron, {0, 4, 7}, {{"kenny-barron", {0, 7, 16}}}},
        {S::Split, {0, 4, 7}, {{"split", {-12, -5, 4}}}},
        {S::Split, {0, 4, 7, 10}, {{"split", {-12, -5, 4, 10}}}},
        {S::Split, {0, 4, 7, 10, 14, 21}, {{"split", {-12, 2, 4, 10, 21}}}},
        {S::Anthem, {0, 7}, {{"anthem", {-12, 7, 12}}}},
        // Two sixth-or-seventh tones overflow the split lanes: the templates.
        {S::Split, {0, 4, 7, 9, 10}, {{"drop24", {-12, -5, 4, 10, 21}}, {"drop24-color", {-12, -5, 4, 9, 10}}}},
        // Closed, shell and unknown styles have templates only.
        {S::Closed, {0, 4, 7}, {{"closed-core", {0, 4, 7}}, {"closed-color-top", {0, 4, 7}}}},
        {S::Closed, {0, 4, 7, 10}, {{"closed-core", {0, 4, 7, 10}}, {"closed-color-top", {0, 4, 10, 19}}}},
        {S::Shell, {0, 4, 7, 10}, {{"shell-rooted", {0, 4, 10}}}},
        {static_cast<S>(9), {0, 4, 7}, {{"closed-core", {0, 4, 7}}}},
        // Nothing fits anywhere.
        {S::Closed, {0, 7}, {}},
        {S::Split, {0, 9, 10}, {}},
        {S::GuideColor, {0, 9, 10}, {}},
        {S::KennyBarron, {0, 9, 10}, {}},
        {S::Anthem, {0, 9, 10}, {}},
    };
    for (SelectionCase const& c : cases) {
        // The trace names the style and intervals so a failing row can be told apart.
        SCOPED_TRACE(std::string(voicingStyleId(c.style)) + " " + testing::PrintToString(c.intervals));
        EXPECT_EQ(summary(buildStylePlans(chordOfIntervals(c.intervals), c.style)), c.expected);
    }
}

TEST(PlanSelectionTest, DescriptorPlanIsNotTheOwnBuilderPlanOfTheSameName) {
    // A triad in kenny-barron comes from the descriptor, which sets tensionOnTop.
    auto const triad = buildStylePlans(chordOfIntervals({0, 4, 7}), S::KennyBarron);
    ASSERT_EQ(triad.size(), 1u);
    EXPECT_TRUE(triad[0].tensionOnTop);
    auto const ninth = buildStylePlans(chordOfIntervals({0, 4, 7, 10, 14}), S::KennyBarron);
    ASSERT_EQ(ninth.size(), 1u);
    EXPECT_FALSE(ninth[0].tensionOnTop);
}

TEST(PlanSelectionTest, AnthemKeepsBothVariantsOnlyWhenTheySoundDifferent) {
    // Four or more required non-root tones: the dense plan first.
    EXPECT_EQ(summary(buildStylePlans(chordOfIntervals({0, 4, 7, 10, 14, 21}), S::Anthem)),
              (std::vector<NamedShape>{{"anthem-dense", {-12, 4, 7, 10, 14, 21}},
                                       {"anthem-full", {-12, 0, 4, 10, 14, 21}}}));
    EXPECT_EQ(summary(buildStylePlans(chordOfIntervals({0, 3, 7, 10, 14, 17}), S::Anthem)),
              (std::vector<NamedShape>{{"anthem-dense", {-12, 3, 7, 10, 14, 17}},
                                       {"anthem-full", {-12, 0, 3, 10, 14, 17}}}));
    // Fewer: the full plan, and the dense one only when its shape differs.
    for (auto const& intervals : std::vector<std::vector<int>>{{0, 4, 7}, {0, 4, 7, 10}, {0, 4, 7, 10, 14}, {0, 3, 6, 10}}) {
        SCOPED_TRACE(testing::PrintToString(intervals));
        auto const plans = buildStylePlans(chordOfIntervals(intervals), S::Anthem);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_EQ(plans[0].name, "anthem-full");
        // Building the dense variant directly shows it exists and stacks like the full one, yet
        // the selection returns only anthem-full.
        auto const dense = buildAnthemPlan(chordOfIntervals(intervals), true);
        ASSERT_TRUE(dense.has_value());
        EXPECT_EQ(planShape(*dense), planShape(plans[0]));
    }
}

TEST(PlanSelectionTest, TemplatePlansKeepTheirKinds) {
    // Each template tone carries alternatives, unlike the own builders' tones, and the plan keeps
    // the requested style.
    auto const plans = buildStylePlans(chordOfIntervals({0, 4, 7, 10}), S::Shell);
    ASSERT_EQ(plans.size(), 1u);
    ASSERT_FALSE(plans[0].tones.empty());
    for (PlanTone const& tone : plans[0].tones) EXPECT_FALSE(tone.alternatives.empty());
    EXPECT_EQ(plans[0].style, S::Shell);
}

TEST(PlanSelectionTest, OnlyTheQualityCounts) {
    // Root 7, slash bass 2 and new text; each style id from 0 to 6 must give the same plans as the
    // bare m9 intervals.
    Chord moved = chordOfIntervals({0, 3, 7, 10, 14}, "m9");
    moved.root = 7;
    moved.bass = PitchClass{2};
    moved.text = "Gm9/D";
    for (int value = 0; value <= 6; ++value) {
        auto const style = static_cast<S>(value);
        EXPECT_EQ(buildStylePlans(moved, style), buildStylePlans(chordOfIntervals({0, 3, 7, 10, 14}, "m9"), style)) << value;
    }
}

struct VariantCase {
    S style;
    std::vector<int> intervals;
    std::string name;
    std::optional<NamedShape> expected;
};

TEST(PlanSelectionTest, VariantsByName) {
    // Own builders answer their names even when they decline: a KennyBarron triad asked for
    // kenny-barron gives nullopt, although the selection yields a descriptor plan of that name.
    // Asking for kenny-barron-color returns the plan named kenny-barron. The anthem descriptor
    // triad stacks as {-12, 4, 7, 12}, unlike the anthem-full plan the selection picks. Names
    // match exactly, so another style's name, other case, a trailing space, an empty name or a
    // trailing NUL find nothing.
    VariantCase const cases[] = {
        // Own builders answer their names, also when they decline.
        {S::KennyBarron, {0, 4, 7, 10, 14}, "kenny-barron", NamedShape{"kenny-barron", {0, 7, 14, 16, 22}}},
        {S::KennyBarron, {0, 4, 7, 10, 14}, "kenny-barron-color", NamedShape{"kenny-barron", {0, 7, 14, 16, 22}}},
        {S::KennyBarron, {0, 4, 7}, "kenny-barron", std::nullopt},
        {S::GuideColor, {0, 4, 7, 10}, "guide-color-simple", NamedShape{"guide-color-simple", {0, 4, 10, 16}}},
        {S::GuideColor, {0, 4, 7, 10, 14}, "guide-color-simple", std::nullopt},
        {S::Anthem, {0, 4, 7, 10, 14, 21}, "anthem-dense", NamedShape{"anthem-dense", {-12, 4, 7, 10, 14, 21}}},
        {S::Anthem, {0, 4, 7, 10, 14, 21}, "anthem-full", NamedShape{"anthem-full", {-12, 0, 4, 10, 14, 21}}},
        {S::Anthem, {0, 7}, "anthem-full", std::nullopt},
        // Descriptors by name.
        {S::Anthem, {0, 4, 7}, "anthem", NamedShape{"anthem", {-12, 4, 7, 12}}},
        {S::Split, {0, 4, 7, 10}, "split", NamedShape{"split", {-12, -5, 4, 10}}},
        {S::GuideColor, {0, 4, 7, 10}, "guide-color", NamedShape{"guide-color", {0, 4, 7, 10}}},
        {S::Split, {0, 4, 7, 9, 10}, "split", std::nullopt},
        // Templates by name.
        {S::Split, {0, 4, 7, 10}, "drop24", NamedShape{"drop24", {-12, -5, 4, 10, 12}}},
        {S::Split, {0, 4, 7, 10, 14}, "drop24-color", NamedShape{"drop24-color", {-12, -5, 4, 10, 14}}},
        {S::Split, {0, 4, 10}, "drop24", std::nullopt},
        {S::Closed, {0, 4, 7}, "closed-color-top", NamedShape{"closed-color-top", {0, 4, 7}}},
        {S::Shell, {0, 4, 7, 10}, "shell-rooted", NamedShape{"shell-rooted", {0, 4, 10}}},
        {S::GuideColor, {0, 4, 7, 10}, "guide-color-inner", NamedShape{"guide-color-inner", {0, 4, 7, 10}}},
        {static_cast<S>(9), {0, 4, 7}, "closed-core", NamedShape{"closed-core", {0, 4, 7}}},
        // Names of another style, other spellings and unknown names find nothing.
        {S::Closed, {0, 4, 7, 10}, "guide-color-simple", std::nullopt},
        {S::Closed, {0, 4, 7, 10}, "split", std::nullopt},
        {S::Shell, {0, 4, 7, 10}, "anthem", std::nullopt},
        {S::Closed, {0, 4, 7, 10}, "kenny-barron", std::nullopt},
        {S::Split, {0, 4, 7, 10}, "closed-core", std::nullopt},
        {S::KennyBarron, {0, 4, 7, 10, 14}, "Kenny-Barron", std::nullopt},
        {S::Split, {0, 4, 7, 10}, "split ", std::nullopt},
        {S::Split, {0, 4, 7, 10}, "", std::nullopt},
        {S::Split, {0, 4, 7, 10}, std::string("split\0", 6), std::nullopt},
    };
    for (VariantCase const& c : cases) {
        SCOPED_TRACE(std::string(voicingStyleId(c.style)) + " " + testing::PrintToString(c.intervals) + " '" +
                     c.name + "'");
        auto const plan = buildStylePlanVariant(chordOfIntervals(c.intervals), c.style, c.name);
        // Presence must agree first, and the shape is compared only when a plan was both expected
        // and built.
        ASSERT_EQ(plan.has_value(), c.expected.has_value());
        if (plan) {
            EXPECT_EQ((NamedShape{plan->name, planShape(*plan)}), *c.expected);
        }
    }
}

TEST(PlanSelectionTest, VariantIsBuiltAsTheSelectionBuildsIt) {
    Chord const ninth = chordOfIntervals({0, 4, 7, 10, 14});
    // Each variant must equal the plan another path makes: the own builder's plan, the selection's
    // first plan, the plan from the style's first descriptor, and the closed templates at their
    // list positions.
    EXPECT_EQ(buildStylePlanVariant(ninth, S::KennyBarron, "kenny-barron"), buildKennyBarronPlan(ninth));
    EXPECT_EQ(buildStylePlanVariant(ninth, S::GuideColor, "guide-color"),
              buildStylePlans(ninth, S::GuideColor).front());
    EXPECT_EQ(buildStylePlanVariant(ninth, S::Split, "split"),
              buildStyleLayerPlan(styleLayerDescriptors(S::Split).front(), ninth, S::Split));
    auto const closed = buildStylePlans(ninth, S::Closed);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(buildStylePlanVariant(ninth, S::Closed, "closed-core"), closed[0]);
    EXPECT_EQ(buildStylePlanVariant(ninth, S::Closed, "closed-color-top"), closed[1]);
}

// The shape path builds only the first plan; it must be the one the full selection keeps first,
// for every style and every quality (anthem chords whose preferred variant fails included).
TEST(PlanSelectionTest, FirstPlanIsTheSelectionsFirst) {
    // Over every style id below kVoicingStyleCount and every known quality, buildFirstStylePlan
    // yields a plan exactly when the selection is non-empty, and then the same plan as its front.
    for (std::size_t s = 0; s < kVoicingStyleCount; ++s) {
        auto const style = static_cast<S>(s);
        for (ChordQuality const& quality : allChordQualities()) {
            SCOPED_TRACE(std::string(voicingStyleId(style)) + " " + quality.symbol);
            Chord const chord = chordOfIntervals(quality.intervals);
            std::vector<HarmonicPlan> const plans = buildStylePlans(chord, style);
            std::optional<HarmonicPlan> const first = buildFirstStylePlan(chord, style);
            ASSERT_EQ(first.has_value(), !plans.empty());
            if (first) {
                EXPECT_EQ(*first, plans.front());
            }
        }
    }
    // A crowded chord whose preferred dense variant fails starts with the full one.
    Chord const crowded = chordOfIntervals({0, 1, 2, 3, 4});
    std::optional<HarmonicPlan> const first = buildFirstStylePlan(crowded, S::Anthem);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->name, "anthem-full");
    EXPECT_EQ(*first, buildStylePlans(crowded, S::Anthem).front());
}

}  // namespace
}  // namespace tonquill
