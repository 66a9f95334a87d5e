/*
 * Drives PerformancePlanCompiler::compileRows over small documents and checks the trigger rows it
 * produces. Each slot, rest or chord, becomes one row, and chord rows take the resolved voicings
 * in order. Rhythm patterns turn into timed steps after shift, part selection and swing
 * (applySwingToBeat). Each step gets gesture pages built from its notes ranked within the whole
 * chord. The cases also pin every error text, the row and hit limits, the handling of extreme
 * integer offsets, and the clamping of velocity. messageOf gives the thrown message, or "ok" when
 * the call returns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "performance_test_support.hpp"
#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/performance/attack_layout.hpp"
#include "tonquill/performance/performance_plan_compiler.hpp"
#include "tonquill/performance/rhythm_hit_group.hpp"

namespace tonquill {
namespace {

using testing::advancedAttack;
using testing::chordSlot;
using testing::customRhythm;
using testing::defaultSettings;
using testing::documentWith;
using testing::messageOf;
using testing::restSlot;
using testing::voicingsOf;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A fresh compiler with default settings on every call, so no case depends on another. Rhythm is
// enabled unless a caller says otherwise.
ResolvedPerformancePlan compile(ProjectDocument const& document, ResolvedVoicings const& voicings,
                                bool rhythmEnabled = true) {
    return PerformancePlanCompiler{}.compileRows(document, defaultSettings(), voicings, rhythmEnabled);
}

// One chord slot C3-E3-G3-C4 under the given rhythm.
ResolvedPerformancePlan compileOneChord(RhythmSection rhythm, std::vector<std::int32_t> voicing = {48, 52, 55, 60},
                                        bool rhythmEnabled = true) {
    // chordSlot's default duration is used; the ARestTakesARowButNoVoicing case implies it is 4
    // beats.
    return compile(documentWith({chordSlot("C")}, std::move(rhythm)), voicingsOf({voicing}), rhythmEnabled);
}

// Only the first noteCount entries of the pitch array belong to the step.
std::vector<std::uint8_t> stepPitches(TriggerRhythmStep const& step) {
    return {step.pitch.begin(), step.pitch.begin() + step.noteCount};
}

TEST(Swing, MovesOffBeatsInsideWholeUnits) {
    struct Case {
        char const* mode;
        std::int32_t amount;
        double beat;
        double cycle;
        double swung;
    };
    // Swing works inside whole units of half a beat (swing16) or one beat (swing8). Unit edges
    // stay put, and the unit's midpoint moves toward its two-thirds point by the swing amount in
    // percent. At 100, beat 0.25 goes to 1/3, and 0.375 maps linearly to the midpoint of 1/3 and
    // 0.5. With swing8 at 50, beat 0.5 goes halfway to 2/3, that is 0.5+1/12. In a 1.25-beat cycle
    // only the unit 0 to 1 fits, so beats in 1 to 2 stay unchanged. Beats past the cycle reuse the
    // same offsets.
    Case const cases[] = {
        {"swing16", 100, 0.25, 4.0, 1.0 / 3.0},  // triplet feel
        {"swing16", 100, 0.5, 4.0, 0.5},         // unit edges stay
        {"swing16", 100, 0.0, 4.0, 0.0},
        {"swing16", 100, 0.75, 4.0, 0.5 + 1.0 / 3.0},
        {"swing16", 100, 0.375, 4.0, 1.0 / 3.0 + (1.0 / 6.0) * 0.5},
        {"swing16", 100, 4.25, 4.0, 4.0 + 1.0 / 3.0},  // next cycle
        {"swing8", 50, 0.5, 4.0, 0.5 + 1.0 / 12.0},
        {"swing8", 100, 0.5, 1.25, 2.0 / 3.0},
        {"swing8", 100, 1.0, 1.25, 1.0},   // unit 1.0-2.0 does not fit the 1.25-beat cycle
        {"swing8", 100, 1.125, 1.25, 1.125},
        {"swing16", 0, 0.25, 4.0, 0.25},
        {"anything", 100, 0.25, 4.0, 1.0 / 3.0},  // not "swing8": sixteenths
    };
    for (Case const& c : cases) {
        RhythmSection rhythm;
        rhythm.swing = {c.mode, c.amount};
        EXPECT_NEAR(applySwingToBeat(rhythm, c.beat, c.cycle), c.swung, 1e-12) << c.mode << " " << c.beat;
    }
}

TEST(RowCompilation, EmptyDocumentHasNoRows) {
    ResolvedPerformancePlan const plan = compile(documentWith({}), {});
    EXPECT_TRUE(plan.rows.empty());
    EXPECT_EQ(plan.phraseLengthBeats, 0.0);
}

// 128 one-beat slots give 128 rows and a 128-beat phrase. One more slot raises the row-limit
// error.
TEST(RowCompilation, RowLimitIs128Slots) {
    std::vector<DocumentSlot> slots(128, chordSlot("C", 1.0));
    std::vector<std::vector<std::int32_t>> notes(128, std::vector<std::int32_t>{60, 64, 67});
    ResolvedPerformancePlan const plan = compile(documentWith(slots), voicingsOf(notes));
    EXPECT_EQ(plan.rows.size(), 128u);
    EXPECT_EQ(plan.phraseLengthBeats, 128.0);

    slots.push_back(chordSlot("C"));
    notes.push_back({60});
    EXPECT_EQ(messageOf([&] { compile(documentWith(slots), voicingsOf(notes)); }),
              "Performance plan exceeds the row limit");
}

// With only rests, the unknown pattern is never looked up, so there is no error. The plan still
// copies retrigger and legato from the rhythm, and the phrase length is 2.0+3.5 = 5.5.
TEST(RowCompilation, RestsTakeDefaultRowsWithTheirDuration) {
    RhythmSection rhythm;
    rhythm.pattern = "no such pattern";  // never resolved without a chord
    rhythm.retriggerOnBlock = true;
    rhythm.legato = true;
    ResolvedPerformancePlan const plan = compile(documentWith({restSlot(2.0), restSlot(3.5)}, rhythm), {});
    ASSERT_EQ(plan.rows.size(), 2u);
    EXPECT_EQ(plan.phraseLengthBeats, 5.5);
    EXPECT_TRUE(plan.retriggerOnBlock);
    EXPECT_TRUE(plan.legato);
    EXPECT_TRUE(plan.rhythmEnabled);
    TriggerRow const& rest = plan.rows[1];
    EXPECT_EQ(rest.chord, 0);
    EXPECT_EQ(rest.pageCount, 0);
    EXPECT_EQ(rest.stepCount, 0);
    // A rest row keeps default timing, a 4-beat cycle and velocity 100. Only its duration comes
    // from the slot.
    EXPECT_EQ(rest.timing.midPosition, 50);
    EXPECT_EQ(rest.rhythmCycleBeats, 4.0);
    EXPECT_EQ(rest.slotDurationBeats, 3.5);
    EXPECT_EQ(rest.velocity, 100);
    EXPECT_EQ(rest.pages[0].noteCount, 0);
}

TEST(RowCompilation, ARestTakesARowButNoVoicing) {
    DocumentSlot g = chordSlot("G", 2.0);
    g.velocity = 90;
    ResolvedPerformancePlan const plan =
        compile(documentWith({chordSlot("C"), restSlot(1.0), g}), voicingsOf({{60, 64, 67}, {67, 59, 62}}));
    ASSERT_EQ(plan.rows.size(), 3u);
    TriggerRow const& row = plan.rows[2];
    // The chord index counts chord slots, not rows, so the G in row 2 is chord 1. The phrase is
    // 4+1+2 = 7 beats.
    EXPECT_EQ(row.chord, 1);
    EXPECT_EQ(row.pageCount, 1);
    EXPECT_EQ(row.pages[0].noteCount, 3);
    EXPECT_EQ(row.pages[0].pitch[0], 67);  // voicing order, not sorted
    EXPECT_EQ(row.pages[0].pitch[1], 59);
    EXPECT_EQ(row.velocity, 90);
    EXPECT_EQ(row.slotDurationBeats, 2.0);
    EXPECT_EQ(plan.phraseLengthBeats, 7.0);
}

TEST(RowCompilation, AdvancedAttackSetsFlagsPagesAndTiming) {
    DocumentSlot slot = chordSlot("C");
    // advancedAttack(3) yields three pages. Pages beyond the round-robin length, such as page 3,
    // stay empty.
    slot.attack = advancedAttack(3);
    slot.attack.gate = "step";
    slot.attack.globalFollow = true;
    slot.attack.orderKinds[1] = "down";
    ResolvedPerformancePlan const plan = compile(documentWith({slot}), voicingsOf({{48, 52, 55}}));
    TriggerRow const& row = plan.rows[0];
    EXPECT_EQ(row.gateStep, 1);
    EXPECT_EQ(row.globalFollow, 1);
    EXPECT_EQ(row.pageCount, 3);
    // On a "down" page the bass gets offset multiplier 1.0 and sounds last; on the default page it
    // gets 0.0.
    EXPECT_EQ(row.pages[1].offsetMultiplier[0], 1.0);  // "down": the bass comes last
    EXPECT_EQ(row.pages[0].offsetMultiplier[0], 0.0);
    EXPECT_EQ(row.pages[3].noteCount, 0);
    EXPECT_EQ(row.timing.start, 0.25);  // "1/16"
}

TEST(RowCompilation, ChordRowErrors) {
    struct Case {
        std::uint64_t roundRobinLength;
        char const* pattern;
        std::size_t voicingEntries;
        char const* message;
    };
    // The round-robin length must lie between 1 and 8, since 0 and 9 fail while 1 and 8 pass.
    // Pattern names must resolve, "custom" needs a custom pattern, and the voicing count must
    // equal the number of chord slots, with both fewer and more rejected.
    Case const cases[] = {
        {1, "none", 1, "ok"},
        {0, "none", 1, "Trigger gesture page count is invalid"},
        {9, "none", 1, "Trigger gesture page count is invalid"},
        {8, "none", 1, "ok"},
        {1, "no such pattern", 1, "Trigger rhythm preset could not be resolved"},
        {1, "custom", 1, "Custom rhythm pattern is missing"},
        {1, "none", 0, "Resolved voicing count does not match progression"},
        {1, "none", 2, "Resolved voicing count does not match progression"},
    };
    for (Case const& c : cases) {
        DocumentSlot slot = chordSlot("C");
        slot.attack = advancedAttack(c.roundRobinLength);
        RhythmSection rhythm;
        rhythm.pattern = c.pattern;
        std::vector<std::vector<std::int32_t>> notes(c.voicingEntries, std::vector<std::int32_t>{60, 64});
        EXPECT_EQ(messageOf([&] { compile(documentWith({slot}, rhythm), voicingsOf(notes)); }), c.message)
            << c.pattern << " " << c.roundRobinLength;
    }
}

// A default rhythm is not rhythmic, has no steps and a 4-beat cycle.
TEST(RowCompilation, RhythmOffOrPatternNoneLeavesNoSteps) {
    RhythmSection none;
    TriggerRow const row = compileOneChord(none).rows[0];
    EXPECT_EQ(row.rhythmic, 0);
    EXPECT_EQ(row.stepCount, 0);
    EXPECT_EQ(row.rhythmCycleBeats, 4.0);

    RhythmSection twelve = customRhythm(12, {{0, 4, "bass", 100}});
    // With rhythm disabled, a 12-step pattern still sets the cycle to 12 × 0.25 = 3 beats but
    // yields no steps.
    TriggerRow const disabled = compileOneChord(twelve, {48, 52, 55, 60}, false).rows[0];
    EXPECT_EQ(disabled.rhythmic, 0);
    EXPECT_EQ(disabled.stepCount, 0);
    EXPECT_EQ(disabled.rhythmCycleBeats, 3.0);

    TriggerRow const enabled = compileOneChord(twelve).rows[0];
    EXPECT_EQ(enabled.rhythmic, 1);
    EXPECT_EQ(enabled.stepCount, 1);

    // A one-note voicing has no middle part, so the row is rhythmic with zero steps.
    TriggerRow const silent = compileOneChord(customRhythm(16, {{0, 4, "middle", 100}}), {60}).rows[0];
    EXPECT_EQ(silent.rhythmic, 1);
    EXPECT_EQ(silent.stepCount, 0);
}

TEST(RowCompilation, StepsFromShiftPartsAndSwing) {
    struct Case {
        char const* label;
        RhythmSection rhythm;
        std::vector<std::int32_t> voicing;
        std::vector<double> beats;
        std::vector<std::vector<std::uint8_t>> pitches;
    };
    // Shift moves hits earlier: the top hit at offset 3 lands on step 1 (beat 0.25), and the bass
    // hit at 0 wraps to step 14 (beat 3.5). Steps come out in beat order.
    RhythmSection shifted = customRhythm(16, {{0, 2, "bass", 100}, {3, 1, "top", 100}});
    shifted.shift = 2;
    RhythmSection swung = customRhythm(16, {{1, 1, "bass", 100}, {2, 1, "top", 100}});
    swung.swing = {"swing16", 100};
    RhythmSection fiveSteps = customRhythm(5, {{2, 1, "bass", 100}, {4, 1, "top", 100}});
    fiveSteps.swing = {"swing8", 100};
    Case const cases[] = {
        {"shift", shifted, {48, 52, 55, 60}, {0.25, 3.5}, {{60}, {48}}},
        {"two notes", customRhythm(16, {{0, 1, "middle", 100}, {4, 1, "top", 100}, {8, 1, "bass", 100}}),
         {64, 60}, {1.0, 2.0}, {{64}, {60}}},
        {"one note", customRhythm(16, {{0, 1, "middle", 100}, {4, 1, "top", 100}, {8, 1, "bass", 100}}),
         {60}, {2.0}, {{60}}},
        {"middle", customRhythm(16, {{0, 1, "middle", 100}}), {60, 55, 67, 48}, {0.0}, {{55, 60}}},
        // One step, notes in the order of the events.
        {"same offset", customRhythm(16, {{4, 1, "top", 100}, {4, 2, "bass", 100}}), {48, 52, 55, 60}, {1.0},
         {{60, 48}}},
        {"swing16", swung, {48, 60}, {1.0 / 3.0, 0.5}, {{48}, {60}}},
        {"unit past the cycle", fiveSteps, {48, 60}, {2.0 / 3.0, 1.0}, {{48}, {60}}},
    };
    for (Case const& c : cases) {
        TriggerRow const row = compileOneChord(c.rhythm, c.voicing).rows[0];
        ASSERT_EQ(row.stepCount, c.beats.size()) << c.label;
        for (std::size_t k = 0; k < c.beats.size(); ++k) {
            EXPECT_NEAR(row.steps[k].beat, c.beats[k], 1e-12) << c.label;
            EXPECT_EQ(stepPitches(row.steps[k]), c.pitches[k]) << c.label;
            // Every step carries the row's page count.
            EXPECT_EQ(row.steps[k].pageCount, row.pageCount) << c.label;
        }
    }
}

TEST(RowCompilation, StepNotesCarryEventLengthAndVelocity) {
    // Offset 1 with length 3 spans beats 0.25 to 1.0, and velocity 40 becomes scale 0.4.
    RhythmSection rhythm = customRhythm(16, {{1, 3, "bass", 40}});
    rhythm.swing = {"swing16", 100};
    TriggerRow const row = compileOneChord(rhythm).rows[0];
    ASSERT_EQ(row.stepCount, 1);
    // Swung start 1/3, unswung end 1.0 (a unit edge): the length is the swung difference.
    EXPECT_NEAR(row.steps[0].duration[0], 1.0 - 1.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(row.steps[0].velocityScale[0], 0.4);
}

TEST(RowCompilation, StepPagesRankNotesInTheWholeChord) {
    DocumentSlot slot = chordSlot("C");
    slot.attack = advancedAttack(2);
    // Without includeBass, the lowest chord note is neither delayed nor velocity-scaled on any
    // page, even when it is the only note of a step.
    slot.attack.includeBass = false;
    slot.attack.velocityRange = {50, 150};
    slot.attack.orderKinds[1] = "down";
    RhythmSection rhythm = customRhythm(16, {{0, 1, "bass", 100}, {4, 1, "middle", 100}, {8, 1, "top", 100}});
    TriggerRow const row =
        compile(documentWith({slot}, rhythm), voicingsOf({{48, 52, 55, 60}})).rows[0];
    ASSERT_EQ(row.stepCount, 3);
    TriggerGesturePage const& bass = row.steps[0].pages[0];
    EXPECT_EQ(bass.offsetMultiplier[0], 0.0);
    EXPECT_EQ(bass.velocityMultiplier[0], 1.0);  // never strummed without includeBass
    TriggerGesturePage const& middleDown = row.steps[1].pages[1];
    EXPECT_EQ(middleDown.pitch[0], 52);
    EXPECT_EQ(middleDown.offsetMultiplier[0], 1.0);  // E3 after G3 on the "down" page
    EXPECT_EQ(middleDown.offsetMultiplier[1], 0.0);
    TriggerGesturePage const& top = row.steps[2].pages[0];
    // Velocity is ranked within the full four-note chord, so the top step's single note takes the
    // multiplier of chord rank 3, not rank 0.
    EXPECT_DOUBLE_EQ(top.velocityMultiplier[0], row.pages[0].velocityMultiplier[3]);  // rank 3 of the chord
}

bool samePage(TriggerGesturePage const& a, TriggerGesturePage const& b) {
    return a.noteCount == b.noteCount && a.pitch == b.pitch && a.offsetMultiplier == b.offsetMultiplier &&
           a.velocityMultiplier == b.velocityMultiplier;
}

TEST(RowCompilation, EveryBuiltInPatternKeepsTheStepInvariants) {
    DocumentSlot slot = chordSlot("C");
    slot.attack = advancedAttack(3);
    // Page 0 uses a custom order and page 1 "down". Each page gets its own velocity seed, so the
    // three pages differ in both offsets and velocities.
    slot.attack.orderKinds = {"custom", "down", "up", "up", "up", "up", "up", "up"};
    slot.attack.velocityRange = {40, 160};
    slot.attack.includeBass = false;
    slot.attackOrders[0].order = {3, 1};
    for (std::uint32_t p = 0; p < 8; ++p) slot.attackOrders[p].velocitySeed = 17 + p;
    // An unsorted voicing, so any ranking that follows voicing order instead of pitch shows up.
    std::vector<std::int32_t> const voicing{55, 48, 72, 64, 67};
    for (RhythmPattern const& pattern : rhythmPatterns()) {
        RhythmSection rhythm;
        rhythm.pattern = pattern.id;
        rhythm.swing = {"swing16", 60};
        TriggerRow const row = compile(documentWith({slot}, rhythm), voicingsOf({voicing})).rows[0];
        EXPECT_EQ(row.rhythmic, 1) << pattern.id;
        EXPECT_GT(row.stepCount, 0) << pattern.id;
        EXPECT_EQ(row.rhythmCycleBeats, 4.0) << pattern.id;
        for (std::size_t k = 0; k < row.stepCount; ++k) {
            EXPECT_GE(row.steps[k].noteCount, 1) << pattern.id;
            std::vector<std::int32_t> const notes(row.steps[k].pitch.begin(),
                                                  row.steps[k].pitch.begin() + row.steps[k].noteCount);
            for (std::uint64_t p = 0; p < 3; ++p) {
                TriggerGesturePage expected;
                // The expected page is built from the step's notes, laid out against the whole
                // voicing for page p.
                buildTriggerGesturePage(expected, notes,
                                        resolveAttackPageLayout(notes, voicing, slot.attack, slot.attackOrders, p));
                EXPECT_TRUE(samePage(row.steps[k].pages[p], expected)) << pattern.id << " step " << k;
            }
            if (k > 0) {
                // Steps rise strictly by more than kBeatEpsilon, so hits closer together than that
                // must have been merged into one step.
                EXPECT_GT(row.steps[k].beat, row.steps[k - 1].beat + kBeatEpsilon) << pattern.id;
            }
        }
    }
}

TEST(RowCompilation, CustomPatternDefectsFailBeforeTheStepArrays) {
    std::vector<std::int32_t> sixteen;
    for (std::int32_t p = 40; p < 56; ++p) sixteen.push_back(p);
    std::vector<RhythmEvent> gathering{{0, 1, "middle", 100}, {0, 1, "bass", 100}, {0, 1, "top", 100}};
    for (int i = 0; i < 200; ++i) gathering.push_back({0, 1, "middle", 100});
    std::vector<RhythmEvent> seventeenHits;
    for (std::int32_t offset = 0; offset < 17; ++offset) seventeenHits.push_back({offset, 1, "bass", 100});
    std::vector<RhythmEvent> sixteenHits(seventeenHits.begin(), seventeenHits.end() - 1);
    std::vector<RhythmEvent> manyHitsThenBadPart = seventeenHits;
    for (std::int32_t offset = 17; offset < 1000; ++offset) manyHitsThenBadPart.push_back({offset, 1, "top", 100});
    manyHitsThenBadPart.push_back({3, 1, "alto", 100});

    struct Case {
        char const* label;
        RhythmSection rhythm;
        std::vector<std::int32_t> voicing;
        char const* message;
    };
    // Three parts at offset 0 gather all 16 notes of the voicing into one step, which compiles.
    // Piling 200 more middle hits onto that step breaks the gesture page. A pitch hit twice on one
    // step, 16 versus 17 hits, and case-sensitive part names are covered in turn. An unknown part
    // after more than 1000 hits still reports the part error, not the hit limit.
    Case const cases[] = {
        {"16 notes", customRhythm(16, {{0, 1, "middle", 100}, {0, 1, "bass", 100}, {0, 1, "top", 100}}), sixteen,
         "ok"},
        {"gathers 600 notes", customRhythm(16, gathering), sixteen, "Trigger gesture page is invalid"},
        {"same pitch twice", customRhythm(16, {{2, 1, "bass", 100}, {2, 3, "bass", 90}}), sixteen,
         "Trigger gesture pitch is invalid"},
        {"16 hits", customRhythm(32, sixteenHits), {60}, "ok"},
        {"17 hits", customRhythm(32, seventeenHits), {60}, "Trigger rhythm exceeds the hit limit"},
        {"part after the limit", customRhythm(2000, manyHitsThenBadPart), {48, 60},
         "Trigger rhythm contains an unsupported part"},
        {"unsupported part", customRhythm(16, {{0, 1, "Bass", 100}}), {60}, "Trigger rhythm contains an unsupported part"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(messageOf([&] { compileOneChord(c.rhythm, c.voicing); }), c.message) << c.label;
    }
}

TEST(RowCompilation, ExtremeOffsetsShiftsAndLengthsStayDefined) {
    struct Case {
        std::int32_t lengthSteps;
        std::int32_t offset;
        std::int32_t duration;
        std::int32_t shift;
        double beat;
        double length;
    };
    // The beat is (offset - shift) mod length, computed without 32-bit overflow. For example,
    // INT32_MAX - (-1) = 2^31 ≡ 0, giving beat 0, and INT32_MIN - INT32_MAX = -2^32+1 ≡ 1, giving
    // 0.25. The note length is duration × 0.25 and is not cut to the cycle.
    Case const cases[] = {
        {16, kInt32Max, 1, -1, 0.0, 0.25},            // 2^31 mod 16
        {16, 5, 2, kInt32Min, 1.25, 0.5},             // 5 + 2^31 mod 16
        {16, kInt32Min, 4, kInt32Max, 0.25, 1.0},     // -2^32 + 1 mod 16
        {16, -1, 1, 0, 3.75, 0.25},                   // negative offsets wrap into the cycle
        {16, 15, kInt32Max, 0, 3.75, kInt32Max * 0.25},
        {kInt32Max, kInt32Max - 1, 1, 0, (kInt32Max - 1) * 0.25, 0.25},
    };
    for (Case const& c : cases) {
        RhythmSection rhythm = customRhythm(c.lengthSteps, {{c.offset, c.duration, "bass", 100}});
        rhythm.shift = c.shift;
        TriggerRow const row = compileOneChord(rhythm).rows[0];
        ASSERT_EQ(row.stepCount, 1) << c.offset;
        EXPECT_DOUBLE_EQ(row.steps[0].beat, c.beat) << c.offset;
        EXPECT_DOUBLE_EQ(row.steps[0].duration[0], c.length) << c.offset;
    }
}

TEST(RowCompilation, PatternShorterThanOneStepHasNoPlayableRhythm) {
    // A length of zero or below gives a cycle under kBeatEpsilon and no steps. The row still keeps
    // its one chord page.
    for (std::int32_t length : {0, -3, kInt32Min}) {
        TriggerRow const row = compileOneChord(customRhythm(length, {{0, 1, "bass", 100}})).rows[0];
        EXPECT_EQ(row.stepCount, 0) << length;
        EXPECT_LT(row.rhythmCycleBeats, kBeatEpsilon) << length;
        EXPECT_EQ(row.pageCount, 1) << length;  // still a chord row with its gesture
    }
}

TEST(RowCompilation, LongPhrasesStillCompile) {
    // A stored project must open whatever its durations; renderers bound their own walks.
    std::vector<std::vector<double>> const phrases = {
        std::vector<double>(128, 32.0), {1e7}, {4096.0, 0.5}, std::vector<double>(128, 4096.0)};
    for (std::vector<double> const& durations : phrases) {
        std::vector<DocumentSlot> slots;
        std::vector<std::vector<std::int32_t>> notes;
        for (double duration : durations) {
            slots.push_back(chordSlot("C", duration));
            notes.push_back({60});
        }
        EXPECT_EQ(messageOf([&] { compile(documentWith(slots), voicingsOf(notes)); }), "ok");
    }
    EXPECT_EQ(messageOf([&] { compile(documentWith({restSlot(1e7)}), {}); }), "ok");
}

TEST(RowCompilation, SlotVelocitySaturatesIntoMidiRange) {
    struct Case {
        std::int32_t velocity;
        std::uint8_t stored;
    };
    // Slot velocity is clamped into 0..127: 300 and INT32_MAX store 127, and -5 stores 0.
    Case const cases[] = {{1, 1}, {127, 127}, {300, 127}, {-5, 0}, {kInt32Max, 127}};
    for (Case const& c : cases) {
        DocumentSlot slot = chordSlot("C");
        slot.velocity = c.velocity;
        EXPECT_EQ(compile(documentWith({slot}), voicingsOf({{60}})).rows[0].velocity, c.stored) << c.velocity;
    }
}

}  // namespace
}  // namespace tonquill
