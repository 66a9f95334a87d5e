/*
 * Tests `buildAnthemPlan`, which turns a chord, or the semantic contract derived from it, into an
 * optional `HarmonicPlan`: an ordered list of tones, each with a lane, a semitone offset from the
 * root and a semantic. The bool argument picks the dense variant over the full one. Table cases
 * compare whole plans as one descriptive string. Other tests check plan metadata, the required and
 * anchored flags, that the chord's root and bass are ignored, that both overloads agree, and how
 * hand-made contracts and tones at the integer limits are handled.
 */
#include "tonquill/voicing/anthem_plan.hpp"
#include "voicing_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using test_support::chordOfIntervals;

using L = StyleLaneRole;
using T = ToneSemantic;

// Renders each tone as "lane semitone semantic", joined by ", ". One string comparison then checks
// the order, lane, offset and semantic of every tone at once, and a failure shows the whole plan.
std::string describe(HarmonicPlan const& plan) {
    std::string text;
    for (PlanTone const& tone : plan.tones) {
        if (!text.empty()) text += ", ";
        text += std::string(styleLaneRoleId(tone.lane)) + " " + std::to_string(tone.semitone) + " " +
                std::string(toneSemanticId(tone.semantic));
    }
    return text;
}

// A missing plan prints as "none", so table cases can expect that no plan is built.
std::string describe(std::optional<HarmonicPlan> const& plan) { return plan ? describe(*plan) : "none"; }

// One table row: a chord given as intervals above the root, with the expected description for the
// full variant (`full`) and the dense variant (`dense`).
struct AnthemCase {
    std::string_view label;
    std::vector<int> intervals;
    std::string full;
    std::string dense;
};

// Lets googletest print only the label when it shows a failing parameter, rather than the raw
// bytes of the struct.
void PrintTo(AnthemCase const& c, std::ostream* os) { *os << c.label; }

class AnthemPlanTest : public ::testing::TestWithParam<AnthemCase> {};

// Each row is built twice from the same intervals: false asks for the full variant and true for
// the dense one.
TEST_P(AnthemPlanTest, BuildsBothVariants) {
    AnthemCase const& c = GetParam();
    EXPECT_EQ(describe(buildAnthemPlan(chordOfIntervals(c.intervals), false)), c.full);
    EXPECT_EQ(describe(buildAnthemPlan(chordOfIntervals(c.intervals), true)), c.dense);
}

// In most rows the two variants differ only in the fifth, which is a "color" tone in the full plan
// and an "inner" tone in the dense plan. With many tensions, full keeps the inner root 0 and drops
// the fifth, while dense drops that root and keeps the fifth as inner. Every plan starts with a
// bass root at -12 and holds at most six tones unless the core tones alone exceed six. Chords with
// no third or suspension, such as the power chord, get no plan.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnthemPlanTest,
    ::testing::Values(
        AnthemCase{"major triad", {0, 4, 7},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 7 perfect5, color 12 root, "
                   "top 16 major3",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 7 perfect5, color 12 root, "
                   "top 16 major3"},
        // Six tones before the third an octave up comes up.
        AnthemCase{"dominant seventh", {0, 4, 7, 10},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 7 perfect5, guide-secondary 10 flat7, "
                   "color 12 root",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7, "
                   "color 12 root"},
        AnthemCase{"dominant ninth", {0, 4, 7, 10, 14},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 7 perfect5, guide-secondary 10 flat7, "
                   "top 14 ninth",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7, "
                   "top 14 ninth"},
        // Four required tones besides the root: the dense variant offers no middle root.
        AnthemCase{"thirteenth", {0, 4, 7, 10, 14, 21},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, guide-secondary 10 flat7, color 14 ninth, "
                   "top 21 thirteenth",
                   "bass -12 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7, "
                   "color 14 ninth, top 21 thirteenth"},
        AnthemCase{"two altered ninths", {0, 4, 7, 10, 13, 15},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, guide-secondary 10 flat7, color 13 flat9, "
                   "top 15 sharp9",
                   "bass -12 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7, "
                   "color 13 flat9, top 15 sharp9"},
        AnthemCase{"power chord", {0, 7}, "none", "none"},
        AnthemCase{"root only", {0}, "none", "none"},
        AnthemCase{"suspended fourth", {0, 5, 7},
                   "bass -12 root, inner 0 root, guide-primary 5 sus4, color 7 perfect5, color 12 root, top 17 sus4",
                   "bass -12 root, inner 0 root, guide-primary 5 sus4, inner 7 perfect5, color 12 root, top 17 sus4"},
        // Only the first sixth or seventh is placed; the flat seventh is left out.
        AnthemCase{"sixth and seventh", {0, 4, 7, 9, 10},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 7 perfect5, guide-secondary 9 sixth, "
                   "color 12 root",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 9 sixth, "
                   "color 12 root"},
        // A flat fifth is a core inner tone.
        AnthemCase{"half-diminished", {0, 3, 6, 10},
                   "bass -12 root, inner 0 root, guide-primary 3 minor3, inner 6 flat5, guide-secondary 10 flat7, "
                   "color 12 root",
                   "bass -12 root, inner 0 root, guide-primary 3 minor3, inner 6 flat5, guide-secondary 10 flat7, "
                   "color 12 root"},
        AnthemCase{"augmented", {0, 4, 8},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 8 sharp5, color 12 root, "
                   "top 16 major3",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 8 sharp5, color 12 root, "
                   "top 16 major3"},
        // The third an octave up is already the top tension: skipped, five tones suffice for three.
        AnthemCase{"fourth with eleventh", {0, 5, 17},
                   "bass -12 root, inner 0 root, guide-primary 5 sus4, color 12 root, top 17 eleventh",
                   "bass -12 root, inner 0 root, guide-primary 5 sus4, color 12 root, top 17 eleventh"},
        // The plan is full before the skipped doubling would matter.
        AnthemCase{"minor with sharp ninth", {0, 3, 7, 15},
                   "bass -12 root, inner 0 root, guide-primary 3 minor3, color 7 perfect5, color 12 root, "
                   "top 15 sharp9",
                   "bass -12 root, inner 0 root, guide-primary 3 minor3, inner 7 perfect5, color 12 root, "
                   "top 15 sharp9"},
        // Extra roots and thirds count as tones but are not placed: too few tones for the size rule.
        AnthemCase{"octave roots", {0, 4, 12, 24}, "none", "none"},
        AnthemCase{"every third and suspension", {0, 2, 3, 4, 5}, "none", "none"},
        AnthemCase{"one octave root", {0, 4, 12},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 12 root, top 16 major3",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 12 root, top 16 major3"},
        // Core tones alone exceed six; nothing is doubled.
        AnthemCase{"every tension", {0, 4, 7, 10, 13, 14, 15, 17, 18, 20, 21},
                   "bass -12 root, guide-primary 4 major3, guide-secondary 10 flat7, color 13 flat9, color 14 ninth, "
                   "color 15 sharp9, color 17 eleventh, color 18 sharp11, color 20 flat13, top 21 thirteenth",
                   "bass -12 root, guide-primary 4 major3, guide-secondary 10 flat7, color 13 flat9, color 14 ninth, "
                   "color 15 sharp9, color 17 eleventh, color 18 sharp11, color 20 flat13, top 21 thirteenth"},
        // No 0 among the intervals: the contract puts a root in front.
        AnthemCase{"rootless", {4, 7, 10},
                   "bass -12 root, inner 0 root, guide-primary 4 major3, color 7 perfect5, guide-secondary 10 flat7, "
                   "color 12 root",
                   "bass -12 root, inner 0 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7, "
                   "color 12 root"}),
    [](::testing::TestParamInfo<AnthemCase> const& info) {
        // googletest accepts only letters, digits and underscores in parameter names, so spaces
        // and hyphens in labels become underscores: "half-diminished" turns into
        // "half_diminished".
        std::string name(info.param.label);
        for (char& ch : name) {
            if (ch == ' ' || ch == '-') ch = '_';
        }
        return name;
    });

// The name is the only field that differs between the two variants. The priority is compared
// exactly with `EXPECT_EQ`, so it must stay exactly 60.0.
TEST(AnthemPlanMetaTest, PlanNamesRatingAndFlags) {
    for (bool dense : {false, true}) {
        std::optional<HarmonicPlan> const plan = buildAnthemPlan(chordOfIntervals({0, 4, 7, 10}), dense);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->name, dense ? "anthem-dense" : "anthem-full");
        EXPECT_EQ(plan->style, VoicingStyle::Anthem);
        EXPECT_EQ(plan->priority, 60.0);
        EXPECT_TRUE(plan->tensionOnTop);
        EXPECT_TRUE(plan->twoHanded);
    }
}

// In a full dominant seventh only the bass root, the third and the seventh are required, and only
// the three roots (-12, 0 and 12) are anchored. The fifth is neither required nor anchored, and no
// tone offers alternatives.
TEST(AnthemPlanMetaTest, CoreTonesRequiredDoublingsNot) {
    std::optional<HarmonicPlan> const plan = buildAnthemPlan(chordOfIntervals({0, 4, 7, 10}), false);
    ASSERT_TRUE(plan);
    struct Expect {
        int semitone;
        bool required;
        bool anchored;
    };
    std::vector<Expect> const expected{{-12, true, true}, {0, false, true},  {4, true, false},
                                       {7, false, false}, {10, true, false}, {12, false, true}};
    ASSERT_EQ(plan->tones.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan->tones[i].semitone, expected[i].semitone) << i;
        EXPECT_EQ(plan->tones[i].required, expected[i].required) << i;
        EXPECT_EQ(plan->tones[i].anchored, expected[i].anchored) << i;
        EXPECT_TRUE(plan->tones[i].alternatives.empty()) << i;
    }
}

// Giving the chord a different root (9), bass (4) and text still yields the same plan, so only the
// interval content of the quality matters.
TEST(AnthemPlanMetaTest, ChordRootAndBassPlayNoPart) {
    Chord moved = chordOfIntervals({0, 3, 7, 10});
    moved.root = 9;
    moved.bass = 4;
    moved.text = "Am7/E";
    EXPECT_EQ(buildAnthemPlan(moved, false), buildAnthemPlan(chordOfIntervals({0, 3, 7, 10}), false));
}

// The cases cover a triad, a six-tone thirteenth and the power chord {0, 7}. For the power chord
// both overloads must agree on building no plan.
TEST(AnthemPlanMetaTest, ContractOverloadMatchesChordOverload) {
    for (std::vector<int> const& intervals : std::vector<std::vector<int>>{{0, 4, 7}, {0, 4, 7, 10, 14, 21}, {0, 7}}) {
        Chord const chord = chordOfIntervals(intervals);
        for (bool dense : {false, true}) {
            EXPECT_EQ(buildAnthemPlan(chord, dense),
                      buildAnthemPlan(deriveVoicingSemanticContract(chord.quality), dense));
        }
    }
}

// Contracts made by hand: odd semantics and tones out of interval order.
TEST(AnthemPlanContractTest, UnknownSemanticReadsAsRoot) {
    // Semantic values 40 and 200 lie outside the enum. Both are rendered as "root", yet the tone
    // at 7 is still placed with the color lane where a fifth would go.
    VoicingSemanticContract contract;
    contract.tones = {{0, static_cast<T>(40), kToneCategoryRoot, true},
                      {4, T::major3, kToneCategoryThird, true},
                      {7, static_cast<T>(200), kToneCategoryFifth, false}};
    contract.requiredToneCount = 2;
    contract.toneCount = 3;
    EXPECT_EQ(describe(buildAnthemPlan(contract, false)),
              "bass -12 root, inner 0 root, guide-primary 4 major3, color 7 root, color 12 root, top 16 major3");
}

// The contract lists 21 before 14, but the plan places 14 first and puts 21 in the top lane. The
// sharp11, the only tension not marked required, is not placed.
TEST(AnthemPlanContractTest, TensionsSortedByIntervalHighestOnTop) {
    VoicingSemanticContract contract;
    contract.tones = {{0, T::root, kToneCategoryRoot, true},
                      {4, T::major3, kToneCategoryThird, true},
                      {21, T::thirteenth, kToneCategoryTension, true},
                      {14, T::ninth, kToneCategoryTension, true},
                      {18, T::sharp11, kToneCategoryTension, false}};
    contract.requiredToneCount = 4;
    contract.toneCount = 4;
    EXPECT_EQ(describe(buildAnthemPlan(contract, false)),
              "bass -12 root, inner 0 root, guide-primary 4 major3, color 12 root, color 14 ninth, top 21 thirteenth");
}

TEST(AnthemPlanContractTest, HugeToneCountNeedsSixTones) {
    VoicingSemanticContract contract = deriveVoicingSemanticContract(ChordQuality{"", {0, 4, 7}});
    // Adding two to the largest `uint64_t` would wrap around to 1. The plan still comes out at six
    // tones, so the size target must not be computed by a plain wrapping sum.
    contract.toneCount = std::numeric_limits<std::uint64_t>::max();
    // This line dereferences the result without checking it, so the test relies on a plan being
    // built here.
    EXPECT_EQ(buildAnthemPlan(contract, false)->tones.size(), 6U);
    contract.toneCount = 0;  // min(0 + 2, 6): even a two-tone plan would do
    EXPECT_TRUE(buildAnthemPlan(contract, true));
}

TEST(AnthemPlanContractTest, TonesAtTheIntegerLimitsGiveNoPlan) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // 2147483644 reads as a major third; an octave above it does not fit.
    EXPECT_FALSE(buildAnthemPlan(chordOfIntervals({0, kMax - 3}), false));
    EXPECT_FALSE(buildAnthemPlan(chordOfIntervals({0, kMax - 3}), true));
    // -2147483640 reads as a root and comes first; an octave below it does not fit.
    EXPECT_FALSE(buildAnthemPlan(chordOfIntervals({kMin + 8, 0, 4}), false));
    // Far-off tones that still fit are placed as they are.
    EXPECT_EQ(describe(buildAnthemPlan(chordOfIntervals({0, 4, kMax}), false)),
              "bass -12 root, inner 0 root, guide-primary 4 major3, color 12 root, top 16 major3, inner " +
                  std::to_string(kMax) + " perfect5");
}

}  // namespace
}  // namespace tonquill
