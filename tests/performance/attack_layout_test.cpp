/*
 * Tests for the attack layout functions. parseNoteValueBeats turns note-value text into beats.
 * evaluateAttackCurve reads a two-segment bent curve, and attackSpacingBeats and
 * resolveRowTimingCurve build on it. resolveAttackPageLayout chooses one order page and gives each
 * note a time-offset multiplier and a velocity multiplier. buildTriggerGesturePage copies a layout
 * into a fixed-size page and checks it.
 */
#include "tonquill/performance/attack_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "performance_test_support.hpp"

namespace tonquill {
namespace {

using testing::advancedAttack;
using testing::messageOf;

// Eight order pages, each with an empty custom order and the same seed, enough for every page
// index from 0 to 7.
std::vector<AttackOrderPage> ordersWithSeed(std::uint32_t seed) {
    return std::vector<AttackOrderPage>(8, AttackOrderPage{{}, seed});
}

TEST(NoteValueBeats, ParsesPowersOfTwoWithDottedAndTripletSuffixes) {
    struct Case {
        char const* text;
        double beats;
    };
    // The beats come from 4 divided by the denominator, times 1.5 for the D suffix or 2/3 for the
    // T suffix. For example, 1/8D is 0.5 × 1.5 = 0.75, and 1/256T is 4/256 × 2/3 = 1/96.
    Case const cases[] = {{"1/4", 1.0},   {"1/8D", 0.75},     {"1/64", 0.0625}, {"1/256T", 1.0 / 96.0},
                          {"1/2", 2.0},   {"1/16T", 1.0 / 6}, {"1/32D", 0.1875}};
    for (Case const& c : cases) EXPECT_DOUBLE_EQ(parseNoteValueBeats(c.text), c.beats) << c.text;
}

TEST(NoteValueBeats, RejectsMalformedAndUnsupportedTexts) {
    struct Case {
        char const* text;
        char const* message;
    };
    char const* const malformed = "Trigger attack spread is malformed";
    char const* const unsupported = "Trigger attack spread is unsupported";
    // Text that is not shaped like "1/" plus an unsigned decimal denominator and an optional
    // suffix is malformed. A well-formed denominator that is not a power of two from 2 to 256,
    // including 0 and values too large to parse, is unsupported.
    Case const cases[] = {
        {"1/", malformed},    {"2/4", malformed},   {"1-4", malformed},  {"", malformed},
        // A denominator that is not a decimal number.
        {"1/x", malformed},   {"1/T", malformed},   {"1/8x", malformed}, {"1/ 8", malformed},
        {"1/-8", malformed},  {"1/+8", malformed},  {"1/0x10", malformed},
        {"1/1", unsupported}, {"1/3", unsupported}, {"1/512", unsupported}, {"1/0", unsupported},
        {"1/99999999999999999999", unsupported},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(messageOf([&] { parseNoteValueBeats(c.text); }), c.message) << c.text;
    }
}

TEST(AttackCurve, InterpolatesTwoBentSegments) {
    struct Case {
        AttackCurve curve;
        double x;
        double level;
    };
    // The field order, as the cases show, is start level, mid level, mid position in percent of x,
    // end level, first bend, second bend. With {100, 20, 20, 0}, x = 0.1 is halfway to the mid at
    // 0.2, so the level is 60.
    AttackCurve const straight{0, 50, 50, 100, 0, 0};
    // A bend of 100 raises the segment fraction to the 4th power. A bend of -100 mirrors that,
    // giving 1 - (1 - t)^4. A bend of 50 uses the exponent 2.5, and a bend of 0 stays linear.
    Case const cases[] = {
        {straight, 0.0, 0.0},
        {straight, 0.25, 25.0},
        {straight, 0.5, 50.0},
        {straight, 0.75, 75.0},
        {straight, 1.0, 100.0},
        {{0, 50, 50, 100, 100, 0}, 0.25, 3.125},    // u = 0.5^4
        {{0, 50, 50, 100, -100, 0}, 0.25, 46.875},  // u = 1 - 0.5^4
        {{0, 50, 50, 100, 0, 50}, 0.75, 50.0 + 50.0 * std::pow(0.5, 2.5)},  // e = 2.5 on the second segment
        {{100, 20, 20, 0, 0, 0}, 0.1, 60.0},
        // Levels far apart do not overflow when subtracted.
        {{-2147483647 - 1, 0, 50, 2147483647, 0, 0}, 0.5, 0.0},
    };
    for (Case const& c : cases) EXPECT_NEAR(evaluateAttackCurve(c.curve, c.x), c.level, 1e-9) << c.x;
}

TEST(AttackSpacing, RunsFromTripletTwoFiftySixthToQuarterGeometrically) {
    AttackSpec attack = advancedAttack();
    attack.velocityRateCurve = {0, 50, 50, 100, 0, 0};
    // Level 0 maps to 1/96 beat (1/256T) and level 100 maps to one beat. Between them the spacing
    // is geometric, so level 50 gives 1/96 × 96^0.5.
    EXPECT_DOUBLE_EQ(attackSpacingBeats(attack, 0.0), 1.0 / 96.0);
    EXPECT_NEAR(attackSpacingBeats(attack, 0.5), 1.0 / 96.0 * std::sqrt(96.0), 1e-12);
    EXPECT_DOUBLE_EQ(attackSpacingBeats(attack, 1.0), 1.0);
}

TEST(RowTimingCurve, FollowsModeAndDynamic) {
    AttackSpec off;
    // A default-built AttackSpec gives a zero curve with the mid at 50 percent.
    TriggerTimingCurve const none = resolveRowTimingCurve(off);
    EXPECT_EQ(none.start, 0.0);
    EXPECT_EQ(none.end, 0.0);
    EXPECT_EQ(none.midPosition, 50);

    AttackSpec fixed = advancedAttack();
    fixed.spread = "1/8D";
    // A fixed spread gives a flat curve at the spread's length, with no bend.
    TriggerTimingCurve const spread = resolveRowTimingCurve(fixed);
    EXPECT_EQ(spread.start, 0.75);
    EXPECT_EQ(spread.mid, 0.75);
    EXPECT_EQ(spread.end, 0.75);
    EXPECT_EQ(spread.firstBend, 0.0);
    EXPECT_EQ(spread.midPosition, 50);

    AttackSpec dynamic = advancedAttack();
    dynamic.dynamic = true;
    dynamic.spread = "not read";
    dynamic.velocityRateCurve = {100, 50, 40, 0, 20, -40};
    // Dynamic mode ignores spread and maps the velocity rate curve levels through
    // attackSpacingBeats. Level 100 becomes 1 beat, mid level 50 at x = 0.4 becomes the spacing at
    // 0.4, and level 0 becomes 1/96. Bends and mid position are copied unchanged.
    TriggerTimingCurve const curve = resolveRowTimingCurve(dynamic);
    EXPECT_DOUBLE_EQ(curve.start, 1.0);
    EXPECT_DOUBLE_EQ(curve.mid, attackSpacingBeats(dynamic, 0.4));
    EXPECT_DOUBLE_EQ(curve.end, 1.0 / 96.0);
    EXPECT_EQ(curve.firstBend, 20.0);
    EXPECT_EQ(curve.secondBend, -40.0);
    EXPECT_EQ(curve.midPosition, 40);

    AttackSpec badSpread = advancedAttack();
    badSpread.spread = "1/5";
    // The parse error from an unsupported spread reaches the caller unchanged.
    EXPECT_EQ(messageOf([&] { resolveRowTimingCurve(badSpread); }), "Trigger attack spread is unsupported");
}

// MIDI pitches 48, 52, 55 and 60, which are ranks 0 to 3 in the chord.
std::vector<std::int32_t> const kC3E3G3C4{48, 52, 55, 60};

TEST(AttackPageLayout, ModeOffKeepsDefaultsWhateverTheSettings) {
    AttackSpec attack = advancedAttack();
    attack.mode = "off";
    attack.orderKinds.clear();  // not even read
    attack.velocityRange = {0, 0};
    // Mode off returns defaults without reading order kinds, the velocity range or the order
    // pages, so page 5 with no pages at all still succeeds.
    AttackPageLayout const layout = resolveAttackPageLayout(kC3E3G3C4, kC3E3G3C4, attack, {}, 5);
    EXPECT_EQ(layout.offsetMultipliers, std::vector<double>(4, 0.0));
    EXPECT_EQ(layout.velocityMultipliers, std::vector<double>(4, 1.0));
}

TEST(AttackPageLayout, PlayOrdersOfUpDownAndCustomPages) {
    struct Case {
        char const* kind;
        std::vector<std::uint64_t> order;
        bool includeBass;
        std::vector<double> offsets;  // per note of C3 E3 G3 C4
    };
    Case const cases[] = {
        {"up", {}, true, {0.0, 1.0 / 3, 2.0 / 3, 1.0}},
        {"down", {}, true, {1.0, 2.0 / 3, 1.0 / 3, 0.0}},
        // Out-of-range and repeated ranks are ignored; the rest follow ascending: 2, 0, 1, 3.
        {"custom", {2, 2, 9}, true, {1.0 / 3, 2.0 / 3, 0.0, 1.0}},
        // Without the bass: C4, G3, E3; C3 stays at the hit start.
        {"down", {}, false, {0.0, 1.0, 0.5, 0.0}},
        {"unknown kind", {}, true, {0.0, 1.0 / 3, 2.0 / 3, 1.0}},
    };
    for (Case const& c : cases) {
        AttackSpec attack = advancedAttack();
        attack.orderKinds[0] = c.kind;
        attack.includeBass = c.includeBass;
        std::vector<AttackOrderPage> orders = ordersWithSeed(1);
        orders[0].order = c.order;
        AttackPageLayout const layout = resolveAttackPageLayout(kC3E3G3C4, kC3E3G3C4, attack, orders, 0);
        ASSERT_EQ(layout.offsetMultipliers.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(layout.offsetMultipliers[i], c.offsets[i], 1e-12) << c.kind;
    }
}

TEST(AttackPageLayout, BassLeftOutKeepsFullVelocity) {
    AttackSpec attack = advancedAttack();
    attack.orderKinds[0] = "down";
    attack.includeBass = false;
    attack.velocityRange = {50, 150};
    // The bass note, when left out of the strum, gets neither offset nor velocity scaling.
    AttackPageLayout const layout = resolveAttackPageLayout(kC3E3G3C4, kC3E3G3C4, attack, ordersWithSeed(1), 0);
    EXPECT_EQ(layout.offsetMultipliers[0], 0.0);
    EXPECT_EQ(layout.velocityMultipliers[0], 1.0);
}

TEST(AttackPageLayout, GapsFollowTimingBasisAndRateContour) {
    struct Case {
        std::vector<std::int32_t> notes;
        char const* basis;
        std::int32_t level;
        std::vector<double> offsets;
    };
    // With perNote basis, each gap is its own multiplier taken from a flat rate contour: level 50
    // gives 1, level 100 gives 4 (onsets 0, 4, 8), level 0 gives 0.25. With total basis the onsets
    // are scaled so the last note lands at 1.
    Case const cases[] = {
        {{60, 64}, "total", 50, {0.0, 1.0}},
        {{60, 64}, "perNote", 50, {0.0, 1.0}},
        {{60, 64, 67}, "perNote", 100, {0.0, 4.0, 8.0}},
        {{60, 64, 67}, "perNote", 0, {0.0, 0.25, 0.5}},
        {{60, 64, 67}, "total", 100, {0.0, 0.5, 1.0}},
    };
    for (Case const& c : cases) {
        AttackSpec attack = advancedAttack();
        attack.timingBasis = c.basis;
        attack.rateContour = {c.level, c.level, 50, c.level, 0, 0};
        AttackPageLayout const layout = resolveAttackPageLayout(c.notes, c.notes, attack, ordersWithSeed(1), 0);
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_NEAR(layout.offsetMultipliers[i], c.offsets[i], 1e-12) << c.basis << " " << c.level;
        }
    }
}

TEST(AttackPageLayout, SeededVelocityDependsOnRankSeedAndRangeOnly) {
    struct Case {
        std::uint32_t seed;
        std::vector<double> multipliers;  // ranks 0-3 with range 50-150
    };
    // These values are fixed expectations for each seed. They match for up, down and custom, which
    // shows velocity follows a note's pitch rank and seed, not its play position.
    Case const cases[] = {
        {1, {1.1444021120305177, 0.529774594593275, 1.1223195913765394, 0.9179353186436778}},
        {12345, {0.9351084757212336, 0.751095450774556, 0.7962793939039762, 0.7591900395367271}},
    };
    for (Case const& c : cases) {
        for (char const* kind : {"up", "down", "custom"}) {
            AttackSpec attack = advancedAttack();
            attack.orderKinds[0] = kind;
            attack.velocityRange = {50, 150};
            AttackPageLayout const layout =
                resolveAttackPageLayout(kC3E3G3C4, kC3E3G3C4, attack, ordersWithSeed(c.seed), 0);
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(layout.velocityMultipliers[i], c.multipliers[i], 1e-12) << c.seed << " " << kind;
            }
        }
    }
    AttackSpec equal = advancedAttack();
    equal.velocityRange = {80, 80};
    AttackPageLayout const flat = resolveAttackPageLayout(kC3E3G3C4, kC3E3G3C4, equal, ordersWithSeed(7), 0);
    // With a range of 80 to 80 every multiplier is exactly 0.8, so range ends read as percent.
    EXPECT_EQ(flat.velocityMultipliers, std::vector<double>(4, 0.8));

    // Range ends outside the contract do not overflow when subtracted.
    AttackSpec wide = advancedAttack();
    wide.velocityRange = {-2147483647 - 1, 2147483647};
    AttackPageLayout const extreme = resolveAttackPageLayout({60}, {60}, wide, ordersWithSeed(1), 0);
    EXPECT_TRUE(std::isfinite(extreme.velocityMultipliers[0]));
    EXPECT_GT(extreme.velocityMultipliers[0], 0.0);
}

TEST(AttackPageLayout, VelocityCurveShapesThePlayOrder) {
    AttackSpec attack = advancedAttack();
    attack.orderKinds[0] = "down";
    // The curve falls from level 100 to 0 across play position. Playing down, 67 goes first (x =
    // 0, multiplier 1.0), 64 is at x = 0.5 (0.5) and 60 is last (0.0).
    attack.velocityCurve = {100, 50, 50, 0, 0, 0};
    std::vector<std::int32_t> const notes{60, 64, 67};
    AttackPageLayout const layout = resolveAttackPageLayout(notes, notes, attack, ordersWithSeed(1), 0);
    EXPECT_DOUBLE_EQ(layout.velocityMultipliers[2], 1.0);  // played first
    EXPECT_DOUBLE_EQ(layout.velocityMultipliers[1], 0.5);
    EXPECT_DOUBLE_EQ(layout.velocityMultipliers[0], 0.0);
}

TEST(AttackPageLayout, StepNotesTakeTheirRanksFromTheChord) {
    AttackSpec attack = advancedAttack();
    attack.velocityRange = {50, 150};
    // The second argument is the full chord that sets ranks, and the first is the subset actually
    // laid out.
    AttackPageLayout const whole = resolveAttackPageLayout(kC3E3G3C4, kC3E3G3C4, attack, ordersWithSeed(1), 0);
    // A "top" hit: only C4, which keeps rank 3's velocity and, alone, no offset.
    AttackPageLayout const top = resolveAttackPageLayout({60}, kC3E3G3C4, attack, ordersWithSeed(1), 0);
    EXPECT_EQ(top.offsetMultipliers, std::vector<double>{0.0});
    EXPECT_DOUBLE_EQ(top.velocityMultipliers[0], whole.velocityMultipliers[3]);
    // A pitch missing from the chord is not played.
    AttackPageLayout const stranger = resolveAttackPageLayout({61}, kC3E3G3C4, attack, ordersWithSeed(1), 0);
    EXPECT_EQ(stranger.velocityMultipliers, std::vector<double>{1.0});
}

TEST(AttackPageLayout, MissingPageFails) {
    // Page 1 fails when only one order kind exists. Page 8 fails with eight order pages, and page
    // 0 fails with none.
    AttackSpec attack = advancedAttack(2);
    attack.orderKinds.resize(1);
    EXPECT_EQ(messageOf([&] { resolveAttackPageLayout({60}, {60}, attack, ordersWithSeed(1), 1); }),
              "Trigger attack page is unavailable");
    EXPECT_EQ(messageOf([&] { resolveAttackPageLayout({60}, {60}, advancedAttack(), ordersWithSeed(1), 8); }),
              "Trigger attack page is unavailable");
    EXPECT_EQ(messageOf([&] { resolveAttackPageLayout({60}, {60}, advancedAttack(), {}, 0); }),
              "Trigger attack page is unavailable");
}

TEST(GesturePageBuild, StoresNotesAndRejectsBadPages) {
    TriggerGesturePage page;
    // The layout lists offsets, then velocities, one pair per note in the order given. Pitches
    // keep that order, and slots past noteCount stay 0.
    buildTriggerGesturePage(page, {67, 60}, AttackPageLayout{{0.0, 1.0}, {1.0, 0.5}});
    EXPECT_EQ(page.noteCount, 2);
    EXPECT_EQ(page.pitch[0], 67);
    EXPECT_EQ(page.pitch[1], 60);
    EXPECT_EQ(page.offsetMultiplier[1], 1.0);
    EXPECT_EQ(page.velocityMultiplier[1], 0.5);
    EXPECT_EQ(page.pitch[2], 0);

    struct Case {
        std::vector<std::int32_t> notes;
        std::size_t layoutSize;
        char const* message;
    };
    std::vector<std::int32_t> seventeen;
    for (std::int32_t p = 40; p < 57; ++p) seventeen.push_back(p);
    // The page rejects 0 or more than 16 notes and a layout whose size differs from the note
    // count. Its pitch check rejects values outside 0 to 127 and repeats.
    Case const cases[] = {
        {{}, 0, "Trigger gesture page is invalid"},
        {seventeen, 17, "Trigger gesture page is invalid"},
        {{60, 64}, 1, "Trigger gesture page is invalid"},
        {{60, 128}, 2, "Trigger gesture pitch is invalid"},
        {{-1}, 1, "Trigger gesture pitch is invalid"},
        {{60, 64, 60}, 3, "Trigger gesture pitch is invalid"},
    };
    for (Case const& c : cases) {
        AttackPageLayout const layout{std::vector<double>(c.layoutSize, 0.0), std::vector<double>(c.layoutSize, 1.0)};
        EXPECT_EQ(messageOf([&] { buildTriggerGesturePage(page, c.notes, layout); }), c.message);
        // A failed build leaves noteCount at 0, even though the page held two notes from the
        // earlier successful build.
        EXPECT_EQ(page.noteCount, 0);
    }
}

}  // namespace
}  // namespace tonquill
