/*
 * Tests how chord-tone analyses become harmonic plans through slot templates, and how plan
 * semitones are placed. Helpers build an analysis from raw intervals, render a plan as "lane
 * semitone semantic" text and fetch built-in templates by name or as one combined list. They also
 * make one-slot "probe" templates that tests extend slot by slot. Table-driven and parameterised
 * cases check which tone each slot takes, when a plan is cleared and how `placePlanSemitone` folds
 * far intervals and offsets into range.
 */
#include "tonquill/voicing/template_plans.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using L = StyleLaneRole;
using T = ToneSemantic;

// Extreme values that show folding gives in-range results instead of wrapping, for example
// `kIntMax` as an interval lands on 31.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Only the intervals of the quality are set and the second argument is an empty string, so every
// case depends on the intervals alone.
ChordToneAnalysis analysisOf(std::vector<int> intervals) {
    ChordQuality quality;
    quality.intervals = std::move(intervals);
    return analyzeChordTones(quality, "");
}

// "lane semitone semantic" per tone, in plan order; empty for a plan without tones.
std::string describe(HarmonicPlan const& plan) {
    std::string text;
    for (PlanTone const& tone : plan.tones) {
        // The separator goes before every tone but the first, so a plan whose tones were cleared
        // renders as "", which the tables use to mean no plan.
        if (!text.empty()) text += ", ";
        text += std::string(styleLaneRoleId(tone.lane)) + " " + std::to_string(tone.semitone) + " " +
                std::string(toneSemanticId(tone.semantic));
    }
    return text;
}

// Linear search by name. A miss records a non-fatal failure and still hands back the first
// template, so the calling test keeps running and reports the name.
PlanTemplate const& templateNamed(std::vector<PlanTemplate> const& templates, std::string_view name) {
    for (PlanTemplate const& t : templates) {
        if (t.name == name) return t;
    }
    ADD_FAILURE() << "no template " << name;
    return templates.front();
}

// Concatenates the template lists of style indexes 0 to `kVoicingStyleCount - 1` in index order,
// moving each template out of the per-style list returned for that index.
std::vector<PlanTemplate> allBuiltInTemplates() {
    std::vector<PlanTemplate> all;
    for (std::size_t style = 0; style < kVoicingStyleCount; ++style) {
        for (PlanTemplate& t : planTemplatesForStyle(static_cast<VoicingStyle>(style))) all.push_back(std::move(t));
    }
    return all;
}

// Builds a template named "probe" with priority 1.0, both flags off and one Top-lane slot, whose
// other fields keep their defaults. Tests then edit that slot or append copies of such slots.
PlanTemplate oneSlot(std::vector<ToneRequestKind> kinds, std::int32_t offset = 0) {
    PlanTemplateSlot slot;
    slot.lane = L::Top;
    slot.kinds = std::move(kinds);
    slot.octaveOffset = offset;
    return PlanTemplate{"probe", 1.0, false, false, {slot}};
}

// --- Template lists ---------------------------------------------------------------------------

TEST(PlanTemplateListTest, StylesListTheirTemplatesInOrder) {
    struct Row {
        VoicingStyle style;
        std::vector<std::string> names;
    };
    // Style values at or past `kVoicingStyleCount`, such as 255, are expected to fall back to the
    // closed-core list alone.
    std::vector<Row> const rows{
        {VoicingStyle::Closed, {"closed-core", "closed-color-top"}},
        {VoicingStyle::Shell, {"shell-rooted"}},
        {VoicingStyle::Anthem, {"anthem"}},
        {VoicingStyle::Split, {"drop24", "drop24-color"}},
        {VoicingStyle::GuideColor, {"guide-color", "guide-color-inner"}},
        {VoicingStyle::KennyBarron, {"kenny-barron", "kenny-barron-color"}},
        {static_cast<VoicingStyle>(kVoicingStyleCount), {"closed-core"}},
        {static_cast<VoicingStyle>(255), {"closed-core"}},
    };
    for (Row const& row : rows) {
        std::vector<std::string> names;
        for (PlanTemplate const& t : planTemplatesForStyle(row.style)) names.emplace_back(t.name);
        EXPECT_EQ(names, row.names) << "style " << static_cast<int>(row.style);
    }
    // Compares whole templates, not only names, so the first Closed template must equal
    // `closedCoreTemplate()` in every field.
    EXPECT_EQ(planTemplatesForStyle(VoicingStyle::Closed).front(), closedCoreTemplate());
    // The cast value 9 must also start with the closed-core template.
    EXPECT_EQ(planTemplatesForStyle(static_cast<VoicingStyle>(9)).front(), closedCoreTemplate());
}

TEST(PlanTemplateListTest, TemplateRatingsAndFlags) {
    struct Row {
        std::string_view name;
        double priority;
        bool tensionOnTop;
        bool twoHanded;
        std::size_t slotCount;
    };
    // One row per built-in template. The size assertion below requires the combined list to hold
    // exactly these ten, so a new built-in template also needs a row here.
    std::vector<Row> const rows{
        {"closed-core", 60.0, false, false, 5},   {"closed-color-top", 62.0, true, false, 5},
        {"shell-rooted", 56.0, false, false, 4},  {"anthem", 60.0, false, true, 6},
        {"drop24", 59.0, false, true, 5},         {"drop24-color", 60.0, true, true, 5},
        {"guide-color", 59.0, false, true, 5},    {"guide-color-inner", 58.0, false, true, 5},
        {"kenny-barron", 60.0, false, true, 6},   {"kenny-barron-color", 61.0, true, true, 6},
    };
    std::vector<PlanTemplate> const all = allBuiltInTemplates();
    ASSERT_EQ(all.size(), rows.size());
    for (Row const& row : rows) {
        PlanTemplate const& t = templateNamed(all, row.name);
        EXPECT_EQ(t.priority, row.priority) << row.name;
        EXPECT_EQ(t.tensionOnTop, row.tensionOnTop) << row.name;
        EXPECT_EQ(t.twoHanded, row.twoHanded) << row.name;
        EXPECT_EQ(t.slots.size(), row.slotCount) << row.name;
        // No built-in slot may share a semitone with an earlier tone.
        for (PlanTemplateSlot const& slot : t.slots) EXPECT_FALSE(slot.shareSemitone) << row.name;
    }
}

TEST(PlanTemplateListTest, SlotsOfTheDropTemplateSitLowAndRequired) {
    // The first Split template is drop24, per the list order checked above.
    PlanTemplate const t = planTemplatesForStyle(VoicingStyle::Split).front();
    ASSERT_EQ(t.slots.size(), 5U);
    EXPECT_EQ(t.slots[0].lane, L::Bass);
    // Bass sits one octave down, so a root at interval 0 is placed at -12.
    EXPECT_EQ(t.slots[0].octaveOffset, -12);
    EXPECT_TRUE(t.slots[0].required);
    EXPECT_EQ(t.slots[1].lane, L::SupportLow);
    EXPECT_EQ(t.slots[1].kinds, std::vector<ToneRequestKind>{kToneRequestFifth});
    EXPECT_EQ(t.slots[1].octaveOffset, -12);
    EXPECT_TRUE(t.slots[1].required);
    // The top slot tries kinds 13, 14 and 15 in that order, it is optional, and it is anchored.
    EXPECT_EQ(t.slots[4].kinds, (std::vector<ToneRequestKind>{13, 14, 15}));
    EXPECT_EQ(t.slots[4].octaveOffset, 0);
    EXPECT_FALSE(t.slots[4].required);
    EXPECT_TRUE(t.slots[4].anchored);
}

// --- Built-in templates on real chords --------------------------------------------------------

struct BuildCase {
    std::string_view templateName;
    std::vector<int> intervals;
    // Holds the whole `describe` text of the built plan.
    std::string expected;  // empty: no plan
};

// Lets gtest print a failing case as "name on {intervals}" instead of raw bytes.
void PrintTo(BuildCase const& c, std::ostream* os) {
    *os << c.templateName << " on " << ::testing::PrintToString(c.intervals);
}

class TemplatePlanBuildTest : public ::testing::TestWithParam<BuildCase> {};

// Every case passes the Closed style. The style argument only ends up in `plan.style`, as the
// rating test below shows, so it does not change which tones are chosen.
TEST_P(TemplatePlanBuildTest, FillsSlotsInOrder) {
    BuildCase const& c = GetParam();
    std::vector<PlanTemplate> const all = allBuiltInTemplates();
    HarmonicPlan const plan = buildTemplatePlan(templateNamed(all, c.templateName), VoicingStyle::Closed,
                                                analysisOf(c.intervals));
    EXPECT_EQ(describe(plan), c.expected);
}

// Worked example for drop24 on {0, 4, 7, 10}: the bass root 0 with offset -12 gives -12, and the
// fifth 7 with offset -12 gives the support-low -5. With {0, 3, 6, 10} the flat fifth 6 gives -6
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplatePlanBuildTest,
    ::testing::Values(
        // Dominant seventh: the only upper tone is taken, so the top slot is left out.
        BuildCase{"closed-core", {0, 4, 7, 10},
                  "bass 0 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7"},
        BuildCase{"closed-core", {0, 4, 7, 11, 14},
                  "bass 0 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 11 major7, top 14 ninth"},
        BuildCase{"closed-core", {0, 4, 7}, "bass 0 root, guide-primary 4 major3, inner 7 perfect5"},
        BuildCase{"closed-color-top", {0, 4, 7}, "bass 0 root, guide-primary 4 major3, top 7 perfect5"},
        // Sixth through kind 5, 14 before 9 in the colour list, the fifth on top.
        BuildCase{"closed-color-top", {0, 4, 7, 9, 14},
                  "bass 0 root, guide-primary 4 major3, top 7 perfect5, guide-secondary 9 sixth, color 14 ninth"},
        // The fourth comes first among thirds and suspensions.
        BuildCase{"closed-core", {0, 4, 5, 7}, "bass 0 root, guide-primary 5 sus4, inner 7 perfect5"},
        BuildCase{"closed-core", {0, 5, 7}, "bass 0 root, guide-primary 5 sus4, inner 7 perfect5"},
        BuildCase{"shell-rooted", {0, 4, 7, 10}, "bass 0 root, guide-primary 4 major3, guide-secondary 10 flat7"},
        BuildCase{"shell-rooted", {0, 3, 7, 10, 14},
                  "bass 0 root, guide-primary 3 minor3, guide-secondary 10 flat7, top 14 ninth"},
        // Nothing upper but the root an octave up (kind 15).
        BuildCase{"anthem", {0, 4, 7}, "bass -12 root, guide-primary 4 major3, inner 7 perfect5, top 12 root"},
        BuildCase{"anthem", {0, 4, 7, 10, 13, 14},
                  "bass -12 root, guide-primary 4 major3, inner 7 perfect5, guide-secondary 10 flat7, "
                  "top 13 flat9, color 14 ninth"},
        BuildCase{"drop24", {0, 4, 7, 10},
                  "bass -12 root, support-low -5 perfect5, guide-primary 4 major3, guide-secondary 10 flat7, "
                  "top 12 root"},
        BuildCase{"drop24", {0, 3, 6, 10},
                  "bass -12 root, support-low -6 flat5, guide-primary 3 minor3, guide-secondary 10 flat7, "
                  "top 12 root"},
        BuildCase{"drop24", {0, 4, 10}, ""},  // no fifth for the required support-low slot
        BuildCase{"drop24-color", {0, 4, 7, 10, 14},
                  "bass -12 root, support-low -5 perfect5, guide-primary 4 major3, guide-secondary 10 flat7, "
                  "color 14 ninth"},
        BuildCase{"guide-color", {0, 4, 7, 10, 14, 21},
                  "bass 0 root, guide-primary 4 major3, guide-secondary 10 flat7, top 14 ninth, "
                  "color 21 thirteenth"},
        BuildCase{"guide-color", {0, 4, 7}, "bass 0 root, guide-primary 4 major3, top 7 perfect5"},
        BuildCase{"guide-color-inner", {0, 3, 7, 10, 17},
                  "bass 0 root, guide-primary 3 minor3, inner 7 perfect5, guide-secondary 10 flat7, "
                  "top 17 eleventh"},
        BuildCase{"kenny-barron", {0, 4, 7, 10, 14},
                  "bass 0 root, guide-primary 4 major3, support-low 7 perfect5, guide-secondary 10 flat7, "
                  "support-low 14 ninth"},
        // The fourth is found through kind 3; no colour tone is left for the top.
        BuildCase{"kenny-barron", {0, 5, 7}, "bass 0 root, guide-primary 5 sus4, support-low 7 perfect5"},
        // The ninth slot takes the 2 first, so the required guide-primary slot finds nothing.
        BuildCase{"kenny-barron", {0, 2, 7}, ""},
        BuildCase{"kenny-barron-color", {0, 4, 7, 10},
                  "bass 0 root, guide-primary 4 major3, support-low 7 perfect5, guide-secondary 10 flat7"}));

// A plan that fails keeps the template's name and has an empty tone list, so callers tell failure
// by the empty tones.
TEST(TemplatePlanTest, ChordWithoutThirdFailsEveryTemplate) {
    ChordToneAnalysis const power = analysisOf({0, 7});
    for (PlanTemplate const& t : allBuiltInTemplates()) {
        HarmonicPlan const plan = buildTemplatePlan(t, VoicingStyle::Closed, power);
        EXPECT_TRUE(plan.tones.empty()) << t.name;
        EXPECT_EQ(plan.name, t.name);
    }
}

TEST(TemplatePlanTest, PlanCarriesTemplateRatingAndRequestedStyle) {
    // Index 1 of the Closed list is closed-color-top. Priority and flags come from the template,
    // while the style comes from the call.
    PlanTemplate const t = planTemplatesForStyle(VoicingStyle::Closed)[1];
    HarmonicPlan const plan = buildTemplatePlan(t, VoicingStyle::KennyBarron, analysisOf({0, 4, 7}));
    EXPECT_EQ(plan.name, "closed-color-top");
    EXPECT_EQ(plan.style, VoicingStyle::KennyBarron);
    EXPECT_EQ(plan.priority, 62.0);
    EXPECT_TRUE(plan.tensionOnTop);
    EXPECT_FALSE(plan.twoHanded);
}

// Each tone's alternatives are the kind list of the slot that produced it, not the tone it chose.
// Required and anchored are likewise copied from the slot.
TEST(TemplatePlanTest, TonesCarrySlotKindsAndFlags) {
    HarmonicPlan const plan = buildTemplatePlan(closedCoreTemplate(), VoicingStyle::Closed, analysisOf({0, 4, 7, 10}));
    ASSERT_EQ(plan.tones.size(), 4U);
    struct Expect {
        L lane;
        std::vector<int> alternatives;
        bool required;
        bool anchored;
    };
    std::vector<Expect> const expected{
        {L::Bass, {0}, true, true},
        {L::GuidePrimary, {1}, true, true},
        {L::Inner, {6}, false, false},
        {L::GuideSecondary, {4, 5}, false, true},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.tones[i].lane, expected[i].lane) << i;
        EXPECT_EQ(plan.tones[i].alternatives, expected[i].alternatives) << i;
        EXPECT_EQ(plan.tones[i].required, expected[i].required) << i;
        EXPECT_EQ(plan.tones[i].anchored, expected[i].anchored) << i;
    }
}

// --- Kinds and slot rules on hand-made templates ----------------------------------------------

struct KindCase {
    ToneRequestKind kind;
    std::vector<int> intervals;
    // The rendered single Top tone, or "" when the slot finds nothing.
    std::string expected;  // the one top tone, or empty
};

void PrintTo(KindCase const& c, std::ostream* os) {
    *os << "kind " << c.kind << " on " << ::testing::PrintToString(c.intervals);
}

class TemplateKindTest : public ::testing::TestWithParam<KindCase> {};

// The slot has one kind and offset 0, so the rendered semitone is the chosen interval itself.
TEST_P(TemplateKindTest, TakesFirstPresentCandidate) {
    KindCase const& c = GetParam();
    HarmonicPlan const plan = buildTemplatePlan(oneSlot({c.kind}), VoicingStyle::Closed, analysisOf(c.intervals));
    EXPECT_EQ(describe(plan), c.expected);
}

// Each kind tries its candidates in a fixed order and takes the first one present. For example,
// kind 2 on {0, 3, 4} yields 4 over 3, and on {0, 5} it yields nothing. Kind 0 gives the root even
// when 0 is not in the intervals. Unknown kinds such as 17 or 0xFFFFFFFF fill nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateKindTest,
    ::testing::Values(KindCase{0, {4, 7}, "top 0 root"},  // unconditional
                      KindCase{2, {0, 3, 4}, "top 4 major3"}, KindCase{2, {0, 5}, ""},
                      KindCase{3, {0, 2, 5}, "top 5 sus4"}, KindCase{3, {0, 2}, "top 2 sus2"},
                      KindCase{4, {0, 10, 11}, "top 11 major7"}, KindCase{5, {0, 9}, "top 9 sixth"},
                      KindCase{6, {0, 6, 8}, "top 6 flat5"}, KindCase{7, {0, 2, 13}, "top 13 flat9"},
                      KindCase{7, {0, 2}, "top 2 sus2"}, KindCase{8, {0, 14, 15}, "top 15 sharp9"},
                      KindCase{8, {0, 14}, ""}, KindCase{9, {0, 5, 17}, "top 17 eleventh"},
                      KindCase{9, {0, 5}, "top 5 sus4"}, KindCase{10, {0, 17}, ""},
                      KindCase{10, {0, 18}, "top 18 sharp11"}, KindCase{11, {0, 9, 21}, "top 21 thirteenth"},
                      KindCase{11, {0, 9}, "top 9 sixth"}, KindCase{12, {0, 8, 20}, "top 20 flat13"},
                      KindCase{12, {0, 8}, "top 8 sharp5"}, KindCase{13, {0, 9, 14, 18}, "top 18 sharp11"},
                      KindCase{13, {0, 5}, "top 5 sus4"},
                      // Highest upper tone first; 12 and 16 are named by the interval rule, 12 as root.
                      KindCase{14, {0, 4, 9, 16}, "top 16 perfect5"}, KindCase{14, {0, 4, 12}, "top 12 root"},
                      KindCase{14, {0, 4, 8}, ""}, KindCase{15, {0}, "top 12 root"},
                      KindCase{16, {0, 9, 10, 11}, "top 10 flat7"}, KindCase{16, {0, 6, 8}, "top 6 flat5"},
                      KindCase{17, {0, 4, 7}, ""}, KindCase{0xFFFFFFFFU, {0, 4, 7}, ""}));

TEST(TemplatePlanTest, UpperKindFallsBackPastTakenTones) {
    // Kind 14 tries every upper tone from the highest down until one is free.
    PlanTemplate t = oneSlot({kToneRequestUpper});
    // The slots become a Color slot and then the Upper slot. The Color slot fills first and takes
    // 18, so Upper, going from the highest tone down, skips 18 and lands on 14. The rendering
    // lists the top tone first even though its slot came second.
    t.slots.insert(t.slots.begin(), oneSlot({kToneRequestAnyColor}).slots.front());
    t.slots[0].lane = L::Color;
    HarmonicPlan const plan = buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4, 10, 14, 18}));
    EXPECT_EQ(describe(plan), "top 14 ninth, color 18 sharp11");
}

TEST(TemplatePlanTest, LaterKindTriedWhenEarlierFindsNothingFree) {
    // Worked example on {0, 4, 7, 10}: the first slot takes the seventh 10, so the second slot's
    // seventh is taken and it falls to the fifth 7. On {0, 4, 10} there is no fifth, so it reaches
    // the root above, 12.
    PlanTemplate t = oneSlot({kToneRequestSeventh});
    t.slots.push_back(oneSlot({kToneRequestSeventh, kToneRequestFifth, kToneRequestRootAbove}).slots.front());
    EXPECT_EQ(describe(buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4, 7, 10}))),
              "top 7 perfect5, top 10 flat7");
    EXPECT_EQ(describe(buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4, 10}))),
              "top 10 flat7, top 12 root");
}

TEST(TemplatePlanTest, SharedSemitoneOnlyWhenSlotAllowsIt) {
    // Two root slots: the second is dropped because semitone 0 is already taken, unless
    // `shareSemitone` lets it reuse 0.
    PlanTemplate t = oneSlot({kToneRequestRoot});
    t.slots.push_back(oneSlot({kToneRequestRoot}).slots.front());
    EXPECT_EQ(describe(buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4}))), "top 0 root");
    t.slots[1].shareSemitone = true;
    t.slots[1].lane = L::Inner;
    EXPECT_EQ(describe(buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4}))), "inner 0 root, top 0 root");
}

TEST(TemplatePlanTest, OctaveDownBassDoesNotBlockRootAtZero) {
    // The taken check compares placed semitones. The bass root placed at -12 leaves 0 free for the
    // inner root.
    PlanTemplate t = oneSlot({kToneRequestRoot}, -12);
    t.slots[0].lane = L::Bass;
    t.slots.push_back(oneSlot({kToneRequestRoot}).slots.front());
    t.slots[1].lane = L::Inner;
    EXPECT_EQ(describe(buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4}))),
              "bass -12 root, inner 0 root");
}

TEST(TemplatePlanTest, OptionalSlotLeftOutButRequiredSlotClearsPlan) {
    // The sixth is absent from {0, 4}. While its slot is optional the plan keeps only the root,
    // but once the slot is required the whole plan loses its tones.
    PlanTemplate t = oneSlot({kToneRequestRoot});
    t.slots.push_back(oneSlot({kToneRequestSixth}).slots.front());
    EXPECT_EQ(describe(buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4}))), "top 0 root");
    t.slots[1].required = true;
    HarmonicPlan const failed = buildTemplatePlan(t, VoicingStyle::Closed, analysisOf({0, 4}));
    EXPECT_TRUE(failed.tones.empty());
    EXPECT_EQ(failed.name, "probe");
    // A required slot without any kind never fills.
    PlanTemplate empty = oneSlot({});
    empty.slots[0].required = true;
    EXPECT_TRUE(buildTemplatePlan(empty, VoicingStyle::Closed, analysisOf({0, 4})).tones.empty());
    // A template with no slots yields no tones at all.
    EXPECT_TRUE(buildTemplatePlan(PlanTemplate{}, VoicingStyle::Closed, analysisOf({0})).tones.empty());
}

TEST(TemplatePlanTest, FarIntervalsAreFoldedIntoRange) {
    // Worked example: 50 is above 36, so it drops by 12 to 38, then to 26. 26 is two semitones
    // above two octaves, and it is named ninth.
    EXPECT_EQ(describe(buildTemplatePlan(oneSlot({kToneRequestUpper}), VoicingStyle::Closed, analysisOf({0, 50}))),
              "top 26 ninth");
    EXPECT_EQ(describe(buildTemplatePlan(oneSlot({kToneRequestUpper}), VoicingStyle::Closed,
                                         analysisOf({0, kIntMax}))),
              "top 31 perfect5");
    // Offsets from a caller's template are folded too.
    EXPECT_EQ(describe(buildTemplatePlan(oneSlot({kToneRequestRoot}, kIntMin), VoicingStyle::Closed,
                                         analysisOf({0}))),
              "top -8 root");
    // The root above (12) plus -24 is -12, the bottom of the range, so it stays there.
    EXPECT_EQ(describe(buildTemplatePlan(oneSlot({kToneRequestRootAbove}, -24), VoicingStyle::Closed,
                                         analysisOf({0}))),
              "top -12 root");
}

// --- Placing an interval ----------------------------------------------------------------------

TEST(PlacePlanSemitoneTest, FoldsIntoRangeExceptTheOctave) {
    struct Row {
        std::int32_t interval;
        std::int32_t offset;
        std::int32_t expected;
    };
    // Results outside -12 to 36 move by octaves into that range: 37 becomes 25, and -25 becomes
    // -13 and then -1. Interval 12 alone is added to the offset unfolded and clamped at the int32
    // limits, so 12 + 100 gives 112 and 12 + `kIntMax` gives `kIntMax`.
    std::vector<Row> const rows{
        {0, 0, 0},           {7, -12, -5},        {21, 0, 21},          {12, 0, 12},
        {12, -12, 0},        {12, -48, -36},      {12, 100, 112},       {-12, 0, -12},
        {-13, 0, -1},        {-24, 0, -12},       {-25, 0, -1},         {36, 0, 36},
        {37, 0, 25},         {48, 0, 36},         {49, 0, 25},          {0, -24, -12},
        {kIntMax, 0, 31},    {kIntMin, 0, -8},    {kIntMin, kIntMin, -4}, {kIntMax, kIntMax, 26},
        {kIntMax, -12, 31},  {12, kIntMax, kIntMax}, {12, kIntMin, kIntMin + 12},
    };
    for (Row const& row : rows) {
        EXPECT_EQ(placePlanSemitone(row.interval, row.offset), row.expected)
            << row.interval << " + " << row.offset;
    }
}

TEST(PlacePlanSemitoneTest, MatchesStepwiseFolding) {
    // Reference model: add the offset, then step by whole octaves until the value lies in -12 to
    // 36. The intervals and offsets chosen here keep the sum far from int32 overflow.
    for (std::int32_t interval = -200; interval <= 200; ++interval) {
        for (std::int32_t offset : {-36, -12, 0, 12, 40}) {
            // Interval 12 follows the unfolded rule checked in the table above, so the stepwise
            // model does not apply to it.
            if (interval == 12) continue;
            std::int32_t value = interval + offset;
            while (value < -12) value += 12;
            while (value > 36) value -= 12;
            ASSERT_EQ(placePlanSemitone(interval, offset), value) << interval << " + " << offset;
        }
    }
}

}  // namespace
}  // namespace tonquill
