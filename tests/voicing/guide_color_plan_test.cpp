/*
 * Checks the guide-color simple builder. For plain seventh and sixth qualities it returns four
 * tones: root, third, seventh or sixth, and the third again an octave up on top. For every other
 * quality it returns nothing. Chords come from bare interval lists, and each result is compared by
 * its tone list and by planShape, so the builder must already write each tone where planShape
 * would put it.
 */
#include "tonquill/voicing/guide_color_plan.hpp"
#include "voicing_test_support.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using test_support::chordOfIntervals;

using L = StyleLaneRole;
using T = ToneSemantic;

struct ShapeCase {
    std::string label;
    std::vector<int> intervals;
    std::vector<int> shape;
};

class GuideColorPlanShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(GuideColorPlanShapeTest, BuildsRootGuidesAndThirdOnTop) {
    auto const plan = buildGuideColorSimplePlan(chordOfIntervals(GetParam().intervals));
    ASSERT_TRUE(plan.has_value());
    std::vector<int> semitones;
    for (PlanTone const& tone : plan->tones) semitones.push_back(tone.semitone);
    EXPECT_EQ(semitones, GetParam().shape);
    // Matching planShape to the raw semitones shows that shaping moves no tone here; e.g. the top
    // third is already written at 16, above the seventh at 10.
    EXPECT_EQ(planShape(*plan), GetParam().shape);
}

// The rows pin the choices. With both 9 and 10 present, the sixth is kept and the seventh dropped.
// A missing fifth still gives four tones. A sus4 at 5 takes the third's place and is repeated at
// 17. Unordered and repeated intervals give the same plan as the sorted set.
INSTANTIATE_TEST_SUITE_P(
    SeventhAndSixthChords, GuideColorPlanShapeTest,
    ::testing::Values(ShapeCase{"dominant7", {0, 4, 7, 10}, {0, 4, 10, 16}},
                      ShapeCase{"major7", {0, 4, 7, 11}, {0, 4, 11, 16}},
                      ShapeCase{"minor7", {0, 3, 7, 10}, {0, 3, 10, 15}},
                      ShapeCase{"sixth", {0, 4, 7, 9}, {0, 4, 9, 16}},
                      ShapeCase{"sevenSus4", {0, 5, 7, 10}, {0, 5, 10, 17}},
                      ShapeCase{"sixthBeforeSeventh", {0, 4, 7, 9, 10}, {0, 4, 9, 16}},
                      ShapeCase{"noFifth", {0, 4, 10}, {0, 4, 10, 16}},
                      ShapeCase{"unsortedInput", {10, 7, 4, 0, 4}, {0, 4, 10, 16}}),
    [](auto const& info) { return info.param.label; });

TEST(GuideColorPlanTest, DominantSeventhToneDetails) {
    auto const plan = buildGuideColorSimplePlan(chordOfIntervals({0, 4, 7, 10}));
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->name, "guide-color-simple");
    EXPECT_EQ(plan->style, VoicingStyle::GuideColor);
    EXPECT_DOUBLE_EQ(plan->priority, 59.0);
    EXPECT_TRUE(plan->tensionOnTop);
    EXPECT_TRUE(plan->twoHanded);
    ASSERT_EQ(plan->tones.size(), 4u);

    struct Expected {
        L lane;
        T semantic;
        int semitone;
        bool required;
        bool anchored;
    };
    // Only the top repeat of the third is optional; the bass root and the top are anchored, the
    // two guide tones are not.
    Expected const expected[] = {{L::Bass, T::root, 0, true, true},
                                 {L::GuidePrimary, T::major3, 4, true, false},
                                 {L::GuideSecondary, T::flat7, 10, true, false},
                                 {L::Top, T::major3, 16, false, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        PlanTone const& tone = plan->tones[i];
        EXPECT_EQ(tone.lane, expected[i].lane);
        EXPECT_EQ(tone.semantic, expected[i].semantic);
        EXPECT_EQ(tone.semitone, expected[i].semitone);
        EXPECT_EQ(tone.required, expected[i].required);
        EXPECT_EQ(tone.anchored, expected[i].anchored);
        EXPECT_TRUE(tone.alternatives.empty());
    }
}

TEST(GuideColorPlanTest, DeclinesChordsOutsidePlainSeventhsAndSixths) {
    struct Case {
        char const* label;
        std::vector<int> intervals;
    };
    // Each row lacks something the builder needs: it has no seventh or sixth, carries extra
    // tensions, has an altered fifth, has no third, or has no tones at all.
    Case const cases[] = {
        {"triad", {0, 4, 7}},
        {"ninth", {0, 4, 7, 10, 14}},
        {"thirteenth", {0, 4, 7, 10, 14, 21}},
        {"halfDiminished", {0, 3, 6, 10}},
        {"augmentedSeventh", {0, 4, 8, 10}},
        {"powerChord", {0, 7}},
        {"seventhWithoutThird", {0, 7, 10}},
        {"empty", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(buildGuideColorSimplePlan(chordOfIntervals(c.intervals)).has_value());
    }
}

TEST(GuideColorPlanTest, RootAndSlashBassPlayNoPart) {
    Chord moved = chordOfIntervals({0, 4, 7, 11});
    // Root 9, slash bass 4 and new text leave the plan equal to the one for the bare intervals, so
    // only the quality's intervals reach the builder.
    moved.root = 9;
    moved.bass = PitchClass{4};
    moved.text = "Amaj7/E";
    EXPECT_EQ(buildGuideColorSimplePlan(moved), buildGuideColorSimplePlan(chordOfIntervals({0, 4, 7, 11})));
}

TEST(GuideColorPlanTest, ParsedChordsMatchTheirIntervals) {
    auto const chord = Chord::parse("Ebm7");
    ASSERT_TRUE(chord.has_value());
    auto const plan = buildGuideColorSimplePlan(*chord);
    ASSERT_TRUE(plan.has_value());
    // The parsed Ebm7 must stack exactly like the interval row {0, 3, 7, 10}.
    EXPECT_EQ(planShape(*plan), (std::vector<int>{0, 3, 10, 15}));
}

TEST(GuideColorPlanTest, HugeThirdDoesNotOverflow) {
    // 2147483644 is a third by its remainder; the octave above must not wrap around.
    int const big = std::numeric_limits<int>::max() - 3;
    auto const plan = buildGuideColorSimplePlan(chordOfIntervals({0, 10, big}));
    ASSERT_TRUE(plan.has_value());
    // The top must come out as the largest int itself rather than a wrapped negative value.
    EXPECT_EQ(plan->tones.back().semitone, std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace tonquill
