/*
 * Exercises the planner that turns a chord and a style's layer descriptor into a HarmonicPlan of
 * lane-tagged tones. scoreLaneTone rates one chord tone in one lane. searchLaneAssignment places
 * the required tones over the lanes and keeps the placement with the best total, not a greedy one.
 * buildStyleLayerPlan runs that search, adds optional tones up to a target size and returns the
 * tones with each lane's octave offset applied. The tests mix the real style descriptors with
 * small hand-built ones that isolate ties, doubling, tension order and the cases that yield no
 * plan.
 */
#include "tonquill/voicing/style_layer_plan.hpp"
#include "voicing_test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using test_support::chordOfIntervals;

using L = StyleLaneRole;
using S = ToneSemantic;

// Takes a style's first descriptor, or a default empty one for styles without any, which
// buildStyleLayerPlan then rejects.
StyleLayerDescriptor descriptorOf(VoicingStyle style) {
    auto descriptors = styleLayerDescriptors(style);
    return descriptors.empty() ? StyleLayerDescriptor{} : descriptors.front();
}

// Builds a record in field order: interval above the root, semantic, raw category number and
// required flag, which defaults to true. The tests pair category 0 with roots, 1 with thirds, 2
// with sevenths, 3 with fifths and 4 with tensions.
ChordToneRecord record(int interval, S semantic, std::uint8_t category, bool required = true) {
    return {interval, semantic, category, required};
}

// Builds a lane for hand-made descriptors. An empty semantics list gives the lane no preference
// ranking, and required keeps the slot's default value.
StyleLayerSlot slot(L lane, std::vector<std::uint8_t> categories, std::vector<S> semantics = {},
                    int octaveOffset = 0) {
    StyleLayerSlot s;
    s.lane = lane;
    s.categories = std::move(categories);
    s.semantics = std::move(semantics);
    s.octaveOffset = octaveOffset;
    return s;
}

// Only the lane and final pitch of a planned tone, which keeps the expected lists short; the
// defaulted equality is what EXPECT_EQ compares.
struct LaneTone {
    L lane;
    int semitone;
    friend bool operator==(LaneTone const&, LaneTone const&) = default;
};

// gtest finds this through argument-dependent lookup and uses it to print a LaneTone in failure
// messages as its lane id and semitone.
void PrintTo(LaneTone const& t, std::ostream* os) {
    *os << "{" << styleLaneRoleId(t.lane) << ", " << t.semitone << "}";
}

// Keeps the plan's own tone order. In every expected list here that order rises by semitone rather
// than following the lane stack; see kennyBarronTriad, where support-low comes last.
std::vector<LaneTone> laneTones(HarmonicPlan const& plan) {
    std::vector<LaneTone> out;
    for (PlanTone const& tone : plan.tones) out.push_back({tone.lane, tone.semitone});
    return out;
}

// ---- scoreLaneTone ----

struct ScoreCase {
    std::string label;
    VoicingStyle style;
    bool optionalLane;  // pick the descriptor's optional lane instead of a regular one
    // The index as scoreLaneTone receives it: optional lanes are numbered after the regular ones,
    // so Split's optional colour lane is 5.
    std::size_t laneIndex;
    ChordToneRecord tone;
    bool tensionOnTop;
    double expected;
};

class ScoreLaneToneTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreLaneToneTest, Scores) {
    ScoreCase const& c = GetParam();
    StyleLayerDescriptor const d = descriptorOf(c.style);
    // For an optional lane the regular count is subtracted to reach optionalLayers (Split: 5 - 5 =
    // 0), and at() turns a wrong index into a thrown error rather than a bad read.
    StyleLayerSlot const& lane = c.optionalLane ? d.optionalLayers.at(c.laneIndex - d.layers.size())
                                                : d.layers.at(c.laneIndex);
    EXPECT_DOUBLE_EQ(scoreLaneTone(c.tensionOnTop, lane, c.laneIndex, c.optionalLane, c.tone),
                     c.expected);
}

// The written-out sums show a pattern. Each lane index costs 0.5. A lane's first-ranked semantic
// earns 80 and each later rank earns 3 less, so minor3 in second place gets 77. With tensionOnTop,
// a tension in top earns 150 plus its interval: thirteenthTopWithIntervalBonus is -2 + 150 + 80 +
// 21 = 249. Turning tensionOnTop off drops that to -2 + 90 + 80.
INSTANTIATE_TEST_SUITE_P(
    Table, ScoreLaneToneTest,
    ::testing::Values(
        // Split lanes: bass 0, support-low 1, guide-primary 2, guide-secondary 3, top 4, color 5
        // (optional).
        ScoreCase{"fifthSupportLow", VoicingStyle::Split, false, 1,
                  record(7, S::perfect5, 3, false), true, 164.5},
        ScoreCase{"fifthTop", VoicingStyle::Split, false, 4, record(7, S::perfect5, 3, false), true,
                  72.0},
        ScoreCase{"fifthOptionalColor", VoicingStyle::Split, true, 5,
                  record(7, S::perfect5, 3, false), true, 46.5},
        ScoreCase{"thirteenthTopWithIntervalBonus", VoicingStyle::Split, false, 4,
                  record(21, S::thirteenth, 4), true, 249.0},
        ScoreCase{"ninthSupportLow", VoicingStyle::Split, false, 1, record(14, S::ninth, 4), true,
                  135.5},
        ScoreCase{"ninthOptionalColor", VoicingStyle::Split, true, 5, record(14, S::ninth, 4), true,
                  135.5},
        ScoreCase{"thirteenthSupportLowNotNinth", VoicingStyle::Split, false, 1,
                  record(21, S::thirteenth, 4), true, 19.5},
        ScoreCase{"flat9SupportLow", VoicingStyle::Split, false, 1, record(13, S::flat9, 4), true,
                  -0.5 + 20 + 68},
        ScoreCase{"topWithoutTensionOnTop", VoicingStyle::Split, false, 4,
                  record(21, S::thirteenth, 4), false, -2 + 90 + 80},
        ScoreCase{"rootInBass", VoicingStyle::Split, false, 0, record(0, S::root, 0), true, 580.0},
        ScoreCase{"thirdInGuidePrimary", VoicingStyle::Split, false, 2, record(4, S::major3, 1),
                  true, -1 + 180 + 80},
        ScoreCase{"minorThirdSecondChoice", VoicingStyle::Split, false, 2, record(3, S::minor3, 1),
                  true, -1 + 180 + 77},
        ScoreCase{"seventhInGuideSecondary", VoicingStyle::Split, false, 3,
                  record(11, S::major7, 2), true, -1.5 + 170 + 77},
        // Anthem lanes: bass 0, guide-primary 1, inner 2, guide-secondary 3, color 4, top 5.
        ScoreCase{"rootOctaveInTop", VoicingStyle::Anthem, false, 5, record(12, S::root, 0, false),
                  true, -2.5 + 20 + 50},
        ScoreCase{"rootLowInTop", VoicingStyle::Anthem, false, 5, record(0, S::root, 0), true,
                  -2.5 - 250 + 50},
        ScoreCase{"thirdInTop", VoicingStyle::Anthem, false, 5, record(16, S::major3, 1, false),
                  true, -42.5},
        ScoreCase{"fifthInner", VoicingStyle::Anthem, false, 2, record(7, S::perfect5, 3, false),
                  true, 134.0},
        ScoreCase{"fifthColor", VoicingStyle::Anthem, false, 4, record(7, S::perfect5, 3, false),
                  true, 82.0},
        ScoreCase{"tensionInner", VoicingStyle::Anthem, false, 2, record(14, S::ninth, 4), true,
                  -1 + 71},
        ScoreCase{"tensionColor", VoicingStyle::Anthem, false, 4, record(14, S::ninth, 4), true,
                  -2 + 105 + 80}),
    [](auto const& info) { return info.param.label; });

// With lane index 0 and no semantics list, the seventh's score in top is the penalty alone, while
// the same tone in an inner lane scores nothing either way.
TEST(ScoreLaneToneBonusTest, SeventhInTopIsPenalised) {
    StyleLayerSlot const top = slot(L::Top, {2});
    EXPECT_DOUBLE_EQ(scoreLaneTone(true, top, 0, false, record(10, S::flat7, 2)), -30.0);
    StyleLayerSlot const inner = slot(L::Inner, {2});
    EXPECT_DOUBLE_EQ(scoreLaneTone(true, inner, 0, false, record(10, S::flat7, 2)), 0.0);
}

// Support-low treats a tone as a ninth by its semantic, whatever octave its interval is in: -10
// and 26 both get the 65 that the search tests give 14, while an eleventh there gets only 20.
TEST(ScoreLaneToneBonusTest, NegativeNinthCountsAsNinthInSupportLow) {
    StyleLayerSlot const low = slot(L::SupportLow, {4});
    EXPECT_DOUBLE_EQ(scoreLaneTone(true, low, 0, false, record(-10, S::ninth, 4)), 65.0);
    EXPECT_DOUBLE_EQ(scoreLaneTone(true, low, 0, false, record(26, S::ninth, 4)), 65.0);
    EXPECT_DOUBLE_EQ(scoreLaneTone(true, low, 0, false, record(17, S::eleventh, 4)), 20.0);
}

// ---- buildStyleLayerPlan ----

struct PlanCase {
    std::string label;
    VoicingStyle style;
    std::vector<int> intervals;
    std::vector<LaneTone> tones;
};

class StyleLayerPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Plans with the style's own descriptor and a chord built from bare intervals. The compared
// semitones already include each lane's octave offset.
TEST_P(StyleLayerPlanTest, FillsLanes) {
    PlanCase const& c = GetParam();
    auto const plan = buildStyleLayerPlan(descriptorOf(c.style), chordOfIntervals(c.intervals), c.style);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(laneTones(*plan), c.tones);
}

// Split's bass and support-low lanes sit 12 down, so the root becomes -12 and the fifth 7 - 12 =
// -5. In splitThirteenth the ninth lands at 14 - 12 = 2. Anthem's top 12 is the doubled root, and
// its lane has no offset.
INSTANTIATE_TEST_SUITE_P(
    Chords, StyleLayerPlanTest,
    ::testing::Values(
        PlanCase{
            "splitDominant7",
            VoicingStyle::Split,
            {0, 4, 7, 10},
            {{L::Bass, -12}, {L::SupportLow, -5}, {L::GuidePrimary, 4}, {L::GuideSecondary, 10}}},
        // The ninth ties between support-low and the optional color lane; the lower lane wins,
        // and with five tones the target is reached without the fifth.
        PlanCase{"splitThirteenth",
                 VoicingStyle::Split,
                 {0, 4, 7, 10, 14, 21},
                 {{L::Bass, -12},
                  {L::SupportLow, 2},
                  {L::GuidePrimary, 4},
                  {L::GuideSecondary, 10},
                  {L::Top, 21}}},
        PlanCase{"splitTriad",
                 VoicingStyle::Split,
                 {0, 4, 7},
                 {{L::Bass, -12}, {L::SupportLow, -5}, {L::GuidePrimary, 4}}},
        // The added third octave finds no free lane accepting a third.
        PlanCase{"anthemTriad",
                 VoicingStyle::Anthem,
                 {0, 4, 7},
                 {{L::Bass, -12}, {L::GuidePrimary, 4}, {L::Inner, 7}, {L::Top, 12}}},
        PlanCase{"anthemDominant7",
                 VoicingStyle::Anthem,
                 {0, 4, 7, 10},
                 {{L::Bass, -12},
                  {L::GuidePrimary, 4},
                  {L::Inner, 7},
                  {L::GuideSecondary, 10},
                  {L::Top, 12}}},
        PlanCase{"guideColorDominant9",
                 VoicingStyle::GuideColor,
                 {0, 4, 7, 10, 14},
                 {{L::Bass, 0},
                  {L::GuidePrimary, 4},
                  {L::Color, 7},
                  {L::GuideSecondary, 10},
                  {L::Top, 14}}},
        PlanCase{"guideColorPowerChord",
                 VoicingStyle::GuideColor,
                 {0, 7},
                 {{L::Bass, 0}, {L::Color, 7}}},
        PlanCase{"kennyBarronTriad",
                 VoicingStyle::KennyBarron,
                 {0, 4, 7},
                 {{L::Bass, 0}, {L::GuidePrimary, 4}, {L::SupportLow, 7}}},
        // Highest tension first: the thirteenth takes top, the ninth the colour lane.
        PlanCase{"kennyBarronThirteenth",
                 VoicingStyle::KennyBarron,
                 {0, 4, 7, 10, 14, 21},
                 {{L::Bass, 0},
                  {L::GuidePrimary, 4},
                  {L::SupportLow, 7},
                  {L::GuideSecondary, 10},
                  {L::Color, 14},
                  {L::Top, 21}}}),
    [](auto const& info) { return info.param.label; });

// Plans with Split's descriptor while asking for Closed, so the name, priority and both flags can
// only come from the descriptor.
TEST(StyleLayerPlanDetailTest, PlanFieldsAndToneFlags) {
    StyleLayerDescriptor const d = descriptorOf(VoicingStyle::Split);
    auto const plan = buildStyleLayerPlan(d, chordOfIntervals({0, 4, 7, 10}), VoicingStyle::Closed);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->name, "split");
    EXPECT_EQ(plan->style, VoicingStyle::Closed);  // the requested style, not the descriptor's
    EXPECT_DOUBLE_EQ(plan->priority, 59.0);
    EXPECT_TRUE(plan->tensionOnTop);
    EXPECT_TRUE(plan->twoHanded);
    struct Expected {
        S semantic;
        bool required;
        bool anchored;
    };
    // In rising pitch: root in bass and the optional fifth in support-low, both anchored, then the
    // required third and seventh in the unanchored guide lanes.
    Expected const expected[] = {{S::root, true, true},
                                 {S::perfect5, false, true},
                                 {S::major3, true, false},
                                 {S::flat7, true, false}};
    ASSERT_EQ(plan->tones.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan->tones[i].semantic, expected[i].semantic);
        EXPECT_EQ(plan->tones[i].required, expected[i].required);
        EXPECT_EQ(plan->tones[i].anchored, expected[i].anchored);
        EXPECT_TRUE(plan->tones[i].alternatives.empty());
    }
}

// Anchoring depends on the lane, not on the tone: bass, support-low and top anchor their tones,
// while the guide and colour lanes do not.
TEST(StyleLayerPlanDetailTest, TopLaneIsAnchoredColorIsNot) {
    auto const plan = buildStyleLayerPlan(descriptorOf(VoicingStyle::GuideColor),
                                          chordOfIntervals({0, 4, 7, 10, 14}), VoicingStyle::GuideColor);
    ASSERT_TRUE(plan.has_value());
    for (PlanTone const& tone : plan->tones) {
        SCOPED_TRACE(styleLaneRoleId(tone.lane));
        bool const anchoredLane =
            tone.lane == L::Bass || tone.lane == L::SupportLow || tone.lane == L::Top;
        EXPECT_EQ(tone.anchored, anchoredLane);
    }
}

// The name takes 9 and 10 as two sevenths. Each of these stacks has only guide-secondary accepting
// sevenths, so two required ones cannot both be seated and no plan comes back.
TEST(StyleLayerPlanDetailTest, TwoSeventhsFindNoPlan) {
    for (VoicingStyle style : {VoicingStyle::Anthem, VoicingStyle::Split, VoicingStyle::GuideColor,
                               VoicingStyle::KennyBarron}) {
        SCOPED_TRACE(voicingStyleId(style));
        EXPECT_FALSE(
            buildStyleLayerPlan(descriptorOf(style), chordOfIntervals({0, 4, 9, 10}), style).has_value());
    }
}

// Two lanes cannot seat three required tones, so no plan comes back; without the seventh the
// remaining two fit.
TEST(StyleLayerPlanDetailTest, MoreRequiredTonesThanLanesFindNoPlan) {
    StyleLayerDescriptor d;
    d.name = "tiny";
    d.maxTones = 6;
    d.layers = {slot(L::Bass, {0}), slot(L::GuidePrimary, {1})};
    EXPECT_FALSE(buildStyleLayerPlan(d, chordOfIntervals({0, 4, 10}), VoicingStyle::Split).has_value());
    EXPECT_TRUE(buildStyleLayerPlan(d, chordOfIntervals({0, 4}), VoicingStyle::Split).has_value());
}

// A default descriptor has no lanes at all, so even a plain triad gets no plan.
TEST(StyleLayerPlanDetailTest, EmptyDescriptorFindsNoPlan) {
    EXPECT_FALSE(
        buildStyleLayerPlan(StyleLayerDescriptor{}, chordOfIntervals({0, 4, 7}), VoicingStyle::Split)
            .has_value());
}

// A null descriptor name gives an empty plan name instead of being read.
TEST(StyleLayerPlanDetailTest, NullNameGivesEmptyPlanName) {
    StyleLayerDescriptor d = descriptorOf(VoicingStyle::GuideColor);
    d.name = nullptr;
    auto const plan = buildStyleLayerPlan(d, chordOfIntervals({0, 4, 7, 10}), VoicingStyle::GuideColor);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->name, "");
}

// Shrinks Anthem's sizes so the optional fill stops early, leaving out the doubled root that
// reaches top in anthemTriad.
TEST(StyleLayerPlanDetailTest, TargetSizeCapsTheOptionalFill) {
    StyleLayerDescriptor d = descriptorOf(VoicingStyle::Anthem);
    d.minTones = 2;
    d.preferredTones = 3;
    d.maxTones = 3;  // min(max(2, 3), 3): one optional tone only, the fifth in inner
    auto const plan = buildStyleLayerPlan(d, chordOfIntervals({0, 4, 7}), VoicingStyle::Anthem);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(laneTones(*plan),
              (std::vector<LaneTone>{{L::Bass, -12}, {L::GuidePrimary, 4}, {L::Inner, 7}}));

    d.preferredTones = 9;  // capped by maxTones
    // Here min(max(2, 9), 3) is still 3.
    EXPECT_EQ(buildStyleLayerPlan(d, chordOfIntervals({0, 4, 7}), VoicingStyle::Anthem)->tones.size(), 3u);
}

TEST(StyleLayerPlanDetailTest, OptionalTieGoesToTheEarlierTone) {
    // One lane scores the doubled root (cat 0: +20) and the fifth (no bonus, 21st preference: +20)
    // alike; the doubled root sorts first and wins.
    std::vector<S> semantics(20, S::sus2);
    semantics.push_back(S::perfect5);
    StyleLayerDescriptor d;
    d.name = "tie";
    d.minTones = d.preferredTones = d.maxTones = 2;
    d.doubleRootAbove = true;
    d.layers = {slot(L::Bass, {0}, {S::root}), slot(L::GuidePrimary, {0, 3}, semantics)};
    ChordToneRecord const rootAbove = record(12, S::root, 0, false);
    ChordToneRecord const fifth = record(7, S::perfect5, 3, false);
    ASSERT_DOUBLE_EQ(scoreLaneTone(false, d.layers[1], 1, false, rootAbove),
                     scoreLaneTone(false, d.layers[1], 1, false, fifth));
    // Both candidates are optional and one lane is left after the bass, so the score tie alone
    // decides which tone is kept.
    auto const plan = buildStyleLayerPlan(d, chordOfIntervals({0, 7}), VoicingStyle::Split);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(laneTones(*plan), (std::vector<LaneTone>{{L::Bass, 0}, {L::GuidePrimary, 12}}));
}

TEST(StyleLayerPlanDetailTest, DoubledThirdUsesTheFirstRequiredThird) {
    // Only a lane that accepts thirds, after the guide lane, can take the doubled third.
    StyleLayerDescriptor d;
    d.name = "third";
    d.minTones = d.preferredTones = d.maxTones = 3;
    d.doubleThirdAbove = true;
    d.layers = {slot(L::Bass, {0}), slot(L::GuidePrimary, {1}), slot(L::Top, {1})};
    auto const plan = buildStyleLayerPlan(d, chordOfIntervals({0, 3, 4, 7}), VoicingStyle::Anthem);
    ASSERT_TRUE(plan.has_value());
    // Required 3 and 4 both want a third lane: the search puts one each in guide-primary and top,
    // so no lane is left for the doubling.
    EXPECT_EQ(plan->tones.size(), 3u);

    // With a sus4 guide tone, top is still free, so the first required third-category tone, 5, is
    // doubled an octave up to 17. The copy is optional and keeps the sus4 semantic.
    auto const sus = buildStyleLayerPlan(d, chordOfIntervals({0, 5, 7}), VoicingStyle::Anthem);
    ASSERT_TRUE(sus.has_value());
    EXPECT_EQ(laneTones(*sus),
              (std::vector<LaneTone>{{L::Bass, 0}, {L::GuidePrimary, 5}, {L::Top, 17}}));
    EXPECT_EQ(sus->tones.back().semantic, S::sus4);
    EXPECT_FALSE(sus->tones.back().required);
}

TEST(StyleLayerPlanDetailTest, TensionOrderFollowsTensionOnTop) {
    // Two colour lanes, the second an octave up, score both tensions alike in total either way
    // round, so the tension searched first takes the first lane.
    StyleLayerDescriptor d;
    d.name = "order";
    d.maxTones = 6;
    d.layers = {slot(L::Bass, {0}), slot(L::GuidePrimary, {1}), slot(L::Color, {4}),
                slot(L::Color, {4}, {}, 12)};
    Chord const chord = chordOfIntervals({0, 4, 14, 21});

    d.tensionOnTop = false;  // ascending: 14 first, 21 (+12) above
    auto const ascending = buildStyleLayerPlan(d, chord, VoicingStyle::GuideColor);
    ASSERT_TRUE(ascending.has_value());
    EXPECT_EQ(laneTones(*ascending),
              (std::vector<LaneTone>{
                  {L::Bass, 0}, {L::GuidePrimary, 4}, {L::Color, 14}, {L::Color, 33}}));

    d.tensionOnTop = true;  // descending: 21 first, 14 (+12) above
    auto const descending = buildStyleLayerPlan(d, chord, VoicingStyle::GuideColor);
    ASSERT_TRUE(descending.has_value());
    EXPECT_EQ(laneTones(*descending),
              (std::vector<LaneTone>{
                  {L::Bass, 0}, {L::GuidePrimary, 4}, {L::Color, 21}, {L::Color, 26}}));
}

// The plan for Bb13/D must equal the plan built from its quality's intervals alone, so the chord's
// root and slash bass make no difference to lane choice or semitones.
TEST(StyleLayerPlanDetailTest, RootAndSlashBassPlayNoPart) {
    auto const parsed = Chord::parse("Bb13/D");
    ASSERT_TRUE(parsed.has_value());
    StyleLayerDescriptor const d = descriptorOf(VoicingStyle::Split);
    EXPECT_EQ(buildStyleLayerPlan(d, *parsed, VoicingStyle::Split),
              buildStyleLayerPlan(d, chordOfIntervals(parsed->quality.intervals), VoicingStyle::Split));
}

// ---- searchLaneAssignment ----

class LaneSearchTest : public ::testing::Test {
protected:
    // Rebuilds every input before each search. The lane pointers point into lanes, so they must be
    // taken again after lanes changes. The value-initialising new zeroes the optional and taken
    // flags. Each tone starts unassigned, and the search begins at tone 0 with a running score of
    // 0.
    void run(std::vector<ChordToneRecord> const& required) {
        lanePointers.clear();
        for (auto const& lane : lanes) lanePointers.push_back(&lane);
        optionalLanes.reset(new bool[lanes.size()]());
        taken.reset(new bool[lanes.size()]());
        assignment.assign(required.size(), detail::kUnassignedLane);
        best = {};
        detail::searchLaneAssignment(
            descriptor, lanePointers, std::span<bool const>(optionalLanes.get(), lanes.size()),
            required, 0, std::span<bool>(taken.get(), lanes.size()), assignment, best, 0.0);
    }

    StyleLayerDescriptor descriptor;
    std::vector<StyleLayerSlot> lanes;
    std::vector<StyleLayerSlot const*> lanePointers;
    // All false, so every lane counts as a regular lane in these searches.
    std::unique_ptr<bool[]> optionalLanes;
    // Per-lane scratch flags that the search sets and clears; they must be all false again when it
    // returns.
    std::unique_ptr<bool[]> taken;
    std::vector<std::size_t> assignment;
    // Receives whether a full placement was found, its total score and the lane chosen for each
    // required tone.
    detail::LaneSearchBest best;
};

TEST_F(LaneSearchTest, EqualTotalsKeepTheFirstReached) {
    descriptor.tensionOnTop = false;
    lanes = {slot(L::Color, {4}, {S::ninth, S::thirteenth}),
             slot(L::Color, {4}, {S::ninth, S::thirteenth})};
    // Either way round the totals are equal (the lane-index penalties just swap).
    run({record(14, S::ninth, 4), record(21, S::thirteenth, 4)});
    ASSERT_TRUE(best.found);
    EXPECT_EQ(best.lanes, (std::vector<std::size_t>{0, 1}));
    // Lane 0 gives the ninth its first-ranked 80 with no index cost, and lane 1 gives the
    // thirteenth its second-ranked 77 at 0.5. The swapped placement totals the same, so the first
    // one reached stays.
    EXPECT_DOUBLE_EQ(best.score, (105 + 80) + (-0.5 + 105 + 77));
    // Scratch state comes back as it went in.
    for (std::size_t i = 0; i < lanes.size(); ++i) EXPECT_FALSE(taken[i]);
    EXPECT_EQ(assignment, (std::vector<std::size_t>(2, detail::kUnassignedLane)));
}

TEST_F(LaneSearchTest, FindsTheBestTotalNotTheGreedyOne) {
    // Greedy would give the ninth the top lane; the best total keeps top for the thirteenth.
    descriptor.tensionOnTop = true;
    lanes = {slot(L::SupportLow, {4}, {S::ninth}), slot(L::Top, {4}, {S::ninth, S::thirteenth})};
    run({record(14, S::ninth, 4), record(21, S::thirteenth, 4)});
    ASSERT_TRUE(best.found);
    // ninth in support-low (65 + 80) + thirteenth in top (-0.5 + 150 + 77 + 21)
    // beats ninth in top (-0.5 + 150 + 80 + 14) + thirteenth in support-low (20).
    EXPECT_EQ(best.lanes, (std::vector<std::size_t>{0, 1}));
    EXPECT_DOUBLE_EQ(best.score, 145.0 + 247.5);
}

// The flat7 needs a lane accepting sevenths and neither lane does, so no complete placement exists
// and best stays unfound with no lanes.
TEST_F(LaneSearchTest, NoAcceptingLaneMeansNotFound) {
    lanes = {slot(L::Bass, {0}), slot(L::GuidePrimary, {1})};
    run({record(0, S::root, 0), record(10, S::flat7, 2)});
    EXPECT_FALSE(best.found);
    EXPECT_TRUE(best.lanes.empty());
}

// With no tones to place, the empty assignment is complete at once and counts as found with a
// total of 0.
TEST_F(LaneSearchTest, NoRequiredTonesIsAnEmptyAssignment) {
    lanes = {slot(L::Bass, {0})};
    run({});
    EXPECT_TRUE(best.found);
    EXPECT_DOUBLE_EQ(best.score, 0.0);
    EXPECT_TRUE(best.lanes.empty());
}

TEST_F(LaneSearchTest, ManyLanesFallBackToHeapScratch) {
    // More lanes than the inline scratch holds: three tensions over twenty colour lanes.
    lanes.assign(20, slot(L::Color, {4}, {S::ninth}));
    std::vector<ChordToneRecord> tones(3, record(14, S::ninth, 4));
    run(tones);
    ASSERT_TRUE(best.found);
    // Equal tones over equal lanes keep the first combination reached, which is lanes 0, 1 and 2
    // in order.
    EXPECT_EQ(best.lanes, (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace tonquill
