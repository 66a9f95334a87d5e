/*
 * Checks the KennyBarron builder, which spreads a seventh or sixth chord with tensions across two
 * parts. The low part holds root, fifth and ninth; the upper part holds third, upper tensions and
 * seventh, an octave or more higher. Parameter rows compare each plan's lane and semitone sequence
 * and its planShape. The detail tests then cover plan fields, tone flags, altered fifths, the
 * chords the builder declines, and that root and slash bass are ignored.
 */
#include "tonquill/voicing/kenny_barron_plan.hpp"
#include "voicing_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tonquill {
namespace {

using test_support::chordOfIntervals;

using L = StyleLaneRole;
using T = ToneSemantic;

// A plan tone reduced to the two fields the rows compare, with defaulted equality.
struct LaneTone {
    L lane;
    int semitone;
    friend bool operator==(LaneTone const&, LaneTone const&) = default;
};

// Lets gtest print a mismatching LaneTone, with the lane shown as its integer value.
void PrintTo(LaneTone const& t, std::ostream* os) {
    *os << "{lane " << static_cast<int>(t.lane) << ", " << t.semitone << "}";
}

struct PlanCase {
    std::string label;
    std::vector<int> intervals;
    std::vector<LaneTone> tones;  // in tone order
    std::vector<int> shape;
};

class KennyBarronPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(KennyBarronPlanTest, PlacesLowPartGuidesAndUpperTensions) {
    auto const plan = buildKennyBarronPlan(chordOfIntervals(GetParam().intervals));
    ASSERT_TRUE(plan.has_value());
    std::vector<LaneTone> tones;
    for (PlanTone const& tone : plan->tones) tones.push_back({tone.lane, tone.semitone});
    EXPECT_EQ(tones, GetParam().tones);
    // The shape must equal the semitones in tone order, so planShape moves nothing here. None of
    // these plans has a Top lane for the KennyBarron colour lowering to act on.
    EXPECT_EQ(planShape(*plan), GetParam().shape);
}

// Layout across rows: the root sits at 0 in the bass. The fifth (or flat fifth at 6) and the ninth
// (or flat nine at 13) are SupportLow. The third sits at 16 or 15, or the sus4 at 17. The seventh
// at 22, or without one the sixth at 21, is GuideSecondary. Upper tensions at 17, 18 or 21 fall
// between as Color, and tones stay in ascending semitone order.
INSTANTIATE_TEST_SUITE_P(
    Chords, KennyBarronPlanTest,
    ::testing::Values(
        PlanCase{"dominant9",
                 {0, 4, 7, 10, 14},
                 {{L::Bass, 0},
                  {L::SupportLow, 7},
                  {L::SupportLow, 14},
                  {L::GuidePrimary, 16},
                  {L::GuideSecondary, 22}},
                 {0, 7, 14, 16, 22}},
        PlanCase{"dominant13",
                 {0, 4, 7, 10, 14, 21},
                 {{L::Bass, 0},
                  {L::SupportLow, 7},
                  {L::SupportLow, 14},
                  {L::GuidePrimary, 16},
                  {L::Color, 21},
                  {L::GuideSecondary, 22}},
                 {0, 7, 14, 16, 21, 22}},
        // The flat nine is the colour tone; the sharp nine is left out.
        PlanCase{"flat9sharp9",
                 {0, 4, 7, 10, 13, 15},
                 {{L::Bass, 0},
                  {L::SupportLow, 7},
                  {L::SupportLow, 13},
                  {L::GuidePrimary, 16},
                  {L::GuideSecondary, 22}},
                 {0, 7, 13, 16, 22}},
        PlanCase{"flat5",
                 {0, 4, 6, 10},
                 {{L::Bass, 0}, {L::SupportLow, 6}, {L::GuidePrimary, 16}, {L::GuideSecondary, 22}},
                 {0, 6, 16, 22}},
        PlanCase{"minor7",
                 {0, 3, 7, 10},
                 {{L::Bass, 0}, {L::SupportLow, 7}, {L::GuidePrimary, 15}, {L::GuideSecondary, 22}},
                 {0, 7, 15, 22}},
        PlanCase{"sixth",
                 {0, 4, 7, 9},
                 {{L::Bass, 0}, {L::SupportLow, 7}, {L::GuidePrimary, 16}, {L::GuideSecondary, 21}},
                 {0, 7, 16, 21}},
        // Five counted tones: the perfect fifth still fits.
        PlanCase{"ninthAndEleventh",
                 {0, 4, 7, 10, 14, 17},
                 {{L::Bass, 0},
                  {L::SupportLow, 7},
                  {L::SupportLow, 14},
                  {L::GuidePrimary, 16},
                  {L::Color, 17},
                  {L::GuideSecondary, 22}},
                 {0, 7, 14, 16, 17, 22}},
        // Six counted tones: no room for the fifth; the second upper tension goes inner.
        PlanCase{"ninthAndTwoUppers",
                 {0, 4, 7, 10, 14, 18, 21},
                 {{L::Bass, 0},
                  {L::SupportLow, 14},
                  {L::GuidePrimary, 16},
                  {L::Color, 18},
                  {L::Inner, 21},
                  {L::GuideSecondary, 22}},
                 {0, 14, 16, 18, 21, 22}},
        // Upper tensions alone, without a ninth, sit above the third.
        PlanCase{"sharp11NoNinth",
                 {0, 4, 7, 10, 18},
                 {{L::Bass, 0},
                  {L::SupportLow, 7},
                  {L::GuidePrimary, 16},
                  {L::Color, 18},
                  {L::GuideSecondary, 22}},
                 {0, 7, 16, 18, 22}},
        PlanCase{"sevenSus4",
                 {0, 5, 7, 10},
                 {{L::Bass, 0}, {L::SupportLow, 7}, {L::GuidePrimary, 17}, {L::GuideSecondary, 22}},
                 {0, 7, 17, 22}}),
    [](auto const& info) { return info.param.label; });

TEST(KennyBarronPlanDetailTest, PlanFieldsAndToneFlags) {
    auto const plan = buildKennyBarronPlan(chordOfIntervals({0, 4, 7, 10, 14, 21}));
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->name, "kenny-barron");
    EXPECT_EQ(plan->style, VoicingStyle::KennyBarron);
    EXPECT_DOUBLE_EQ(plan->priority, 60.0);
    // Unlike the guide-color simple plan, this one leaves tensionOnTop unset, and its priority is
    // 60 rather than 59.
    EXPECT_FALSE(plan->tensionOnTop);
    EXPECT_TRUE(plan->twoHanded);

    struct Expected {
        T semantic;
        bool required;
        bool anchored;
    };
    // Tone order: root, fifth, ninth, third, thirteenth, seventh.
    Expected const expected[] = {{T::root, true, true},        {T::perfect5, false, true},
                                 {T::ninth, true, true},       {T::major3, true, false},
                                 {T::thirteenth, true, false}, {T::flat7, true, false}};
    // The low part (root, fifth, ninth) is anchored and the upper part is not; the perfect fifth
    // is the one optional tone of this chord.
    ASSERT_EQ(plan->tones.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan->tones[i].semantic, expected[i].semantic);
        EXPECT_EQ(plan->tones[i].required, expected[i].required);
        EXPECT_EQ(plan->tones[i].anchored, expected[i].anchored);
        EXPECT_TRUE(plan->tones[i].alternatives.empty());
    }
}

// A sharp fifth at 8 still goes to SupportLow but, unlike a perfect fifth, is both required and
// anchored.
TEST(KennyBarronPlanDetailTest, AlteredFifthIsRequiredAndAnchored) {
    auto const plan = buildKennyBarronPlan(chordOfIntervals({0, 4, 8, 10}));
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->tones.size(), 4u);
    PlanTone const& fifth = plan->tones[1];
    EXPECT_EQ(fifth.lane, L::SupportLow);
    EXPECT_EQ(fifth.semantic, T::sharp5);
    EXPECT_EQ(fifth.semitone, 8);
    EXPECT_TRUE(fifth.required);
    EXPECT_TRUE(fifth.anchored);
}

TEST(KennyBarronPlanDetailTest, Declines) {
    struct Case {
        char const* label;
        std::vector<int> intervals;
    };
    // Declined chords have no seventh or sixth (triad, added ninth, power chord), no third, no
    // tones, or too many counted tones. The altered-fifth row differs from the accepted
    // ninthAndTwoUppers row only in its fifth at 6, which counts where a perfect fifth would be
    // dropped.
    Case const cases[] = {
        {"triad", {0, 4, 7}},
        {"addNinth", {0, 4, 7, 14}},
        {"powerChord", {0, 7}},
        {"noThird", {0, 7, 10}},
        {"empty", {}},
        // Altered fifth, ninth and two upper tensions: seven counted tones.
        {"sevenCountedWithAlteredFifth", {0, 4, 6, 10, 14, 18, 21}},
        {"sevenCountedWithThreeUppers", {0, 4, 7, 10, 14, 17, 18, 21}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(buildKennyBarronPlan(chordOfIntervals(c.intervals)).has_value());
    }
}

TEST(KennyBarronPlanDetailTest, RootAndSlashBassPlayNoPart) {
    auto const parsed = Chord::parse("F#9/A#");
    ASSERT_TRUE(parsed.has_value());
    auto const plan = buildKennyBarronPlan(*parsed);
    ASSERT_TRUE(plan.has_value());
    // The parsed F#9/A# plan must equal the plan built from its quality's intervals alone, so root
    // and slash bass change nothing.
    EXPECT_EQ(plan, buildKennyBarronPlan(chordOfIntervals(parsed->quality.intervals)));
}

}  // namespace
}  // namespace tonquill
