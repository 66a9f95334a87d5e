// The unary rule terms are written once for the scorer (whole voicings) and the enumeration's bound
// (placement shapes): a shape that settles every note they read gives the voicing's own terms, and
// a shape that settles less never gives less while every rule is a penalty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/enumerate/list_placement.hpp"
#include "tonquill/voicing/solver/score/scoring.hpp"
#include "tonquill/voicing/solver/score/unary_rules_inline.hpp"

namespace tonquill {
namespace {

// Options under which every rule acts as a penalty, whatever the style's masks say.
VoicerPortOptions everyRuleOptions(Chord const& chord, VoicingStyle style) {
    VoicerPortOptions o = voiceLeadSegmentOptions({48, 55, 60, 64}, {chord}, style, true);
    for (VoicerPortRule* r : {&o.lowIntervalRule, &o.splitFifthRule, &o.lowClusterRule, &o.lowTensionRule,
                              &o.nonRootBassRule, &o.bassIntervalRule, &o.highNonRootBassRule, &o.lowRootBassRule,
                              &o.wideSpanRule, &o.topGapRule}) {
        r->styleMask = 0xFF;
        if (r->weight == 0.0) r->weight = -1.5;
    }
    o.lowTensionVoices = 3;
    return o;
}

TEST(VoicerPortUnaryRules, ShapesBoundTheTermsOfEveryCompletion) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noteCount(1, 5);
    std::uniform_int_distribution<int> note(30, 80);
    std::uniform_int_distribution<int> slack(0, 4);
    int exactShapes = 0;
    for (char const* symbol : {"C7b9#11", "Dm9", "G13/B", "F6", "Bb7#9b13", "E7b9/G#"}) {
        Chord const chord = Chord::parse(symbol).value();
        ScoringChordTraits const traits = voicerPortChordTraits(chord);
        for (VoicingStyle style : {VoicingStyle::Closed, VoicingStyle::Split}) {
            VoicerPortOptions const o = everyRuleOptions(chord, style);
            detail::UnaryRuleSwitches const rules = detail::unaryRuleSwitches(o);
            for (int round = 0; round < 400; ++round) {
                std::vector<int> v(static_cast<std::size_t>(noteCount(random)));
                for (int& n : v) n = note(random);
                std::sort(v.begin(), v.end());
                v.erase(std::unique(v.begin(), v.end()), v.end());
                auto const n = static_cast<std::int64_t>(v.size());
                double const whole = detail::unaryRuleTerms(detail::WholeVoicingNotes{v}, rules, o, traits);

                detail::PlacementShape exact;
                exact.notes = n;
                exact.lowestSettled = true;
                exact.lowest = v[0];
                exact.hasSecond = n >= 2;
                exact.secondSettled = n >= 2;
                exact.second = n >= 2 ? v[1] : 0;
                exact.spanFloor = v.back() - v.front();
                double const settled = detail::unaryRuleTerms(detail::PlacementShapeNotes{exact}, rules, o, traits);
                if (n <= 2) {
                    // Nothing past the second note is read: the terms are the voicing's own, bit for bit.
                    EXPECT_EQ(settled, whole) << symbol << " round " << round;
                    ++exactShapes;
                }
                EXPECT_GE(settled, whole) << symbol << " round " << round;

                // Less settled: the lowest or second note open, the second only bounded, the span a floor.
                for (int variant = 0; variant < 4; ++variant) {
                    detail::PlacementShape loose = exact;
                    if (variant == 0) loose.lowestSettled = false;
                    if (variant == 1) loose.secondSettled = false;
                    if (variant == 2) {
                        loose.secondSettled = false;
                        loose.second += slack(random);
                    }
                    if (variant == 3) {
                        loose.hasSecond = false;
                        loose.secondSettled = false;
                        loose.spanFloor -= slack(random);
                    }
                    double const bound = detail::unaryRuleTerms(detail::PlacementShapeNotes{loose}, rules, o, traits);
                    EXPECT_GE(bound, whole) << symbol << " round " << round << " variant " << variant;
                }
            }
        }
    }
    EXPECT_GT(exactShapes, 100);
}

// The tabled pitch class agrees with the plain one inside the table, across both of its edges and
// far outside it (where it falls back to the plain one).
TEST(VoicerPortUnaryRules, TabledPitchClassIsThePlainOne) {
    auto const reach = static_cast<std::int64_t>(detail::kPitchClassTableReach);
    for (std::int64_t semitones = -reach - 30; semitones <= reach + 30; ++semitones) {
        ASSERT_EQ(detail::pitchClassOfNote(semitones), pitchClassOfSemitones(semitones)) << semitones;
    }
    for (std::int64_t semitones : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1000000007},
                                   std::int64_t{1000000007}, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(detail::pitchClassOfNote(semitones), pitchClassOfSemitones(semitones)) << semitones;
    }
}

}  // namespace
}  // namespace tonquill
