/*
 * Tests the voice-leading scorer: the note alignment between two voicings, the transition features
 * and scores built on it, the bounds and ceilings used to skip pairs, the unary scores of single
 * voicings, and chord traits. Worked cases pin exact numbers. Random rounds compare the scorer
 * with plain transcriptions written here (referenceAlign, referenceFeatures, referenceTransition),
 * using exact equality rather than a tolerance. Options come from segmentOptions, which derives
 * them from an anchor voicing, a style and a widest chord. One alignment or scorer object is
 * reused across cases and rounds, so state left over from one input would show up as a mismatch on
 * the next.
 */
#include "tonquill/voicing/solver/score/scoring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../voicing_test_support.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/progression/voice_lead_style_profile.hpp"
#include "tonquill/voicing/solver/score/alignment.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"

namespace tonquill {
namespace {

using test_support::chordOf;

using Notes = std::vector<int>;
using Pairs = std::vector<AlignedNotePair>;

// The options voice leading derives from `anchor` for a segment whose widest chord is `widest`.
VoicerPortOptions segmentOptions(Notes const& anchor, VoicingStyle style, char const* widest,
                                 bool allowBassChanges = true) {
    // The segment is a single chord, so the widest chord is the only one voice leading sees.
    return voiceLeadSegmentOptions(anchor, {chordOf(widest)}, style, allowBassChanges);
}

// Copies the pairs out of whatever range pairs() returns into an owned vector, so EXPECT_EQ can
// compare and print them.
Pairs pairsOf(VoiceAlignment const& alignment) {
    auto const pairs = alignment.pairs();
    return Pairs(pairs.begin(), pairs.end());
}

// A plain transcription of the alignment, allocating freely, to check the work-array version.
struct ReferenceAlignment {
    // Total cost of the cheapest path, in 64 bits so that sums of extreme notes fit.
    std::int64_t distance = 0;
    // Aligned pairs in path order, with .from always taken from the first argument's voicing.
    Pairs pairs;
};

// Dynamic time warping over absolute note differences. Both voicings must be non-empty, because
// front() is read without a check. For {60} to {48,52,55}, the pairs are (60,48), (60,52), (60,55)
// with distance 12 + 8 + 5 = 25.
ReferenceAlignment referenceAlign(Notes const& from, Notes const& to) {
    // The longer voicing becomes x and the rows; on equal sizes the order is kept. The swap is
    // undone when the pairs are written.
    bool const swapped = to.size() > from.size();
    Notes x = swapped ? to : from;
    Notes y = swapped ? from : to;
    std::size_t const nl = x.size();
    std::size_t const ns = y.size();
    // Each side gets its first note appended, which adds one extra row and column, so the table
    // has a corner cell (nl, ns) for the walk back to start from.
    x.push_back(x.front());
    y.push_back(y.front());
    std::vector<std::vector<std::int64_t>> d(nl + 1, std::vector<std::int64_t>(ns + 1));
    for (std::size_t i = 0; i <= nl; ++i) {
        for (std::size_t j = 0; j <= ns; ++j) {
            // The subtraction is done in 64 bits so that INT_MIN against INT_MAX cannot overflow.
            std::int64_t v = std::llabs(static_cast<std::int64_t>(x[i]) - y[j]);
            // The first row only accumulates from the left and the first column only from above;
            // every inner cell adds the cheapest of its three predecessors.
            if (i == 0 && j > 0) v += d[0][j - 1];
            if (j == 0 && i > 0) v += d[i - 1][0];
            if (i > 0 && j > 0) v += std::min({d[i - 1][j], d[i][j - 1], d[i - 1][j - 1]});
            d[i][j] = v;
        }
    }
    ReferenceAlignment out;
    // The distance is the cheapest of the three cells that step into the corner; the corner's own
    // cost is never counted. For the whole-tone rise, the diagonal gives 2 + 2 + 2 = 6.
    out.distance = std::min({d[nl - 1][ns], d[nl][ns - 1], d[nl - 1][ns - 1]});
    std::size_t i = nl;
    std::size_t j = ns;
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    // Walks from the corner toward (0, 0), each step moving to the cheapest neighbour up, left or
    // diagonally.
    while (true) {
        std::optional<std::pair<std::size_t, std::size_t>> next;
        auto consider = [&](std::size_t ci, std::size_t cj) {
            // The strict < keeps the first cell considered on a tie, and the diagonal is
            // considered first. In the single-to-triad case the cells (2,0) and (2,1) both cost
            // 25, and (2,0) wins.
            if (!next || d[ci][cj] < d[next->first][next->second]) next = {ci, cj};
        };
        if (i > 0 && j > 0) consider(i - 1, j - 1);
        if (i > 0) consider(i - 1, j);
        if (j > 0) consider(i, j - 1);
        // next is always set here: the loop stops at (0,0), so i or j is still positive when it
        // runs. (0,0) is recorded but the starting corner never is.
        cells.push_back(*next);
        std::tie(i, j) = *next;
        if (i == 0 && j == 0) break;
    }
    // The cells were collected from the end, so reading them backwards puts the pairs in order
    // from the start; the swap puts the shorter voicing back on its own side.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        int const a = x[it->first];
        int const b = y[it->second];
        out.pairs.push_back(swapped ? AlignedNotePair{b, a} : AlignedNotePair{a, b});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Alignment

struct AlignmentCase {
    // Label printed when the case fails.
    char const* name;
    Notes from;
    Notes to;
    // Expected pairs in path order, as (from note, to note).
    Pairs pairs;
    // Expected sum of absolute differences along the path.
    std::int64_t distance;
};

// Crossing pair, for example: 60 stays paired twice, 60→62 (2), 60→59 (1), 67→62 (5), for a
// distance of 8.
TEST(VoicerPortAlignmentTest, WorkedExamples) {
    std::vector<AlignmentCase> const cases = {
        {"whole-tone rise", {60, 64, 67}, {62, 66, 69}, {{60, 62}, {64, 66}, {67, 69}}, 6},
        {"four to three", {48, 52, 55, 60}, {50, 53, 57}, {{48, 50}, {52, 53}, {55, 53}, {60, 57}}, 8},
        {"three to four mirrors", {50, 53, 57}, {48, 52, 55, 60}, {{50, 48}, {53, 52}, {53, 55}, {57, 60}}, 8},
        {"unchanged", {60, 64, 67}, {60, 64, 67}, {{60, 60}, {64, 64}, {67, 67}}, 0},
        {"single to triad", {60}, {48, 52, 55}, {{60, 48}, {60, 52}, {60, 55}}, 25},
        {"crossing pair", {60, 67}, {62, 59}, {{60, 62}, {60, 59}, {67, 62}}, 8},
        {"four down to two", {55, 59, 62, 65}, {60, 64}, {{55, 60}, {59, 60}, {62, 60}, {65, 64}}, 9},
    };
    // One object serves every case, so leftover state from one case would break the next.
    VoiceAlignment alignment;
    for (auto const& c : cases) {
        alignment.align(c.from, c.to);
        EXPECT_EQ(pairsOf(alignment), c.pairs) << c.name;
        EXPECT_EQ(alignment.distance(), c.distance) << c.name;
    }
}

TEST(VoicerPortAlignmentTest, MatchesPlainTranscriptionForEverySizeAndReusesItsSpace) {
    // Sizes past 13 notes leave the fixed work arrays; the same object keeps switching between
    // small and large inputs to show that neither path leaves stale state for the other.
    std::mt19937 random(7);
    // Sizes 1 to 22 lie on both sides of the 13-note limit of the fixed arrays.
    std::uniform_int_distribution<int> size(1, 22);
    std::uniform_int_distribution<int> note(20, 100);
    std::uniform_int_distribution<int> step(0, 4);
    VoiceAlignment alignment;
    for (int round = 0; round < 2000; ++round) {
        Notes from(static_cast<std::size_t>(size(random)));
        Notes to(static_cast<std::size_t>(size(random)));
        // Odd rounds: ascending voicings with repeated notes and small steps, where equal path
        // costs (and so the tie rules of the walk back) are common.
        bool const ascending = round % 2 == 1;
        for (Notes* notes : {&from, &to}) {
            int last = note(random);
            // Odd rounds climb by 0 to 4 semitones from a random start, so repeated notes and
            // equal costs are common; even rounds draw every note freely.
            for (int& n : *notes) n = ascending ? (last += step(random)) : note(random);
        }
        alignment.align(from, to);
        auto const expected = referenceAlign(from, to);
        // ASSERT stops at the first failing round so the round number points at the input.
        ASSERT_EQ(alignment.distance(), expected.distance) << "round " << round;
        ASSERT_EQ(pairsOf(alignment), expected.pairs) << "round " << round;
    }
}

TEST(VoicerPortAlignmentTest, PackedFillMatchesPlainTranscriptionOverTheMidiRange) {
    // Voicings of up to thirteen notes with MIDI notes take the packed row fill (one register of
    // lanes up to seven notes, two beyond); the range's ends, wide leaps and the sizes around its
    // limits (and a note just outside the range, which takes the plain fill) are where it could
    // part from the plain one.
    std::mt19937 random(11);
    // Up to 15 notes, so sizes just past 13 reach the plain fill.
    std::uniform_int_distribution<int> size(1, 15);
    std::uniform_int_distribution<int> note(0, 127);
    std::uniform_int_distribution<int> kind(0, 9);
    VoiceAlignment alignment;
    for (int round = 0; round < 6000; ++round) {
        Notes from(static_cast<std::size_t>(size(random)));
        Notes to(static_cast<std::size_t>(size(random)));
        for (Notes* notes : {&from, &to}) {
            for (int& n : *notes) {
                int const k = kind(random);
                // Each note is 0 or 127 one time in ten, so the ends of the MIDI range show up
                // often.
                n = k == 0 ? 0 : k == 1 ? 127 : note(random);
            }
            // One round in three stays unsorted.
            if (round % 3 != 0) std::sort(notes->begin(), notes->end());
        }
        // Every 97th round pushes the last from note one step outside 0..127: to 128 on even
        // rounds, to -1 on odd ones.
        if (round % 97 == 0) from.back() = round % 2 == 0 ? 128 : -1;
        alignment.align(from, to);
        auto const expected = referenceAlign(from, to);
        ASSERT_EQ(alignment.distance(), expected.distance) << "round " << round;
        ASSERT_EQ(pairsOf(alignment), expected.pairs) << "round " << round;
        // The measured half alone gives the same distance, and the walk after it the same pairs.
        alignment.measure(to, from);
        auto const mirrored = referenceAlign(to, from);
        ASSERT_EQ(alignment.distance(), mirrored.distance) << "round " << round;
        // walkBack then has to recover the pairs from what measure left behind.
        alignment.walkBack();
        ASSERT_EQ(pairsOf(alignment), mirrored.pairs) << "round " << round;
    }
}

TEST(VoicerPortAlignmentTest, ExtremeNotesDoNotOverflow) {
    // Fixed voicings reach the scorer unchecked; distances are summed in 64 bits.
    Notes const from = {INT_MIN, 0, INT_MAX};
    Notes const to = {INT_MAX, INT_MIN};
    VoiceAlignment alignment;
    alignment.align(from, to);
    auto const expected = referenceAlign(from, to);
    EXPECT_EQ(alignment.distance(), expected.distance);
    // INT_MAX minus INT_MIN alone is about twice INT_MAX, so the distance must exceed what an int
    // holds.
    EXPECT_GT(alignment.distance(), std::int64_t{INT_MAX});
    EXPECT_EQ(pairsOf(alignment), expected.pairs);
}

TEST(VoicerPortAlignmentTest, LongFixedVoicingFitsItsPairs) {
    // 30 notes against 29: the pair list can hold every step of the path back to the start.
    Notes from;
    Notes to;
    // 30 notes spaced by 3 against 29 notes one semitone higher: the path runs the full length of
    // both voicings.
    for (int i = 0; i < 30; ++i) from.push_back(30 + 3 * i);
    for (int i = 0; i < 29; ++i) to.push_back(31 + 3 * i);
    VoiceAlignment alignment;
    alignment.align(from, to);
    auto const expected = referenceAlign(from, to);
    EXPECT_EQ(alignment.distance(), expected.distance);
    EXPECT_EQ(pairsOf(alignment), expected.pairs);
    // Every step of the walk lowers i, j or both, so no path records more cells than the two sizes
    // together.
    EXPECT_LE(alignment.pairs().size(), from.size() + to.size());
}

// ---------------------------------------------------------------------------------------------
// Transition features and scores

struct FeatureCase {
    char const* name;
    Notes from;
    Notes to;
    // Compared field by field through TransitionFeatures' ==.
    TransitionFeatures expected;  // countChange, parallel, topMotion, outerParallel, overlap, distance, hidden
};

// Hidden octave, for example: the path is 60→64, 64→64, 67→67, 67→76, for a distance of 4 + 0 + 0
// + 9 = 13. The new outer interval is 12, and the bass (+4) and top (+9) both rise by at least 3.
TEST(VoicerPortTransitionTest, FeaturesOfWorkedExamples) {
    std::vector<FeatureCase> const cases = {
        {"whole-tone rise: parallel fifth, outer fifth kept", {60, 64, 67}, {62, 66, 69}, {0, true, 2, true, false, 6, false}},
        {"four to three", {48, 52, 55, 60}, {50, 53, 57}, {1, false, 3, false, false, 8, false}},
        {"three to four", {50, 53, 57}, {48, 52, 55, 60}, {1, false, 3, false, false, 8, false}},
        {"unchanged voicing", {60, 64, 67}, {60, 64, 67}, {0, false, 0, false, false, 0, false}},
        {"hidden octave", {60, 64, 67}, {64, 67, 76}, {0, false, 9, false, false, 13, true}},
        {"crossing voices", {60, 67}, {62, 59}, {0, false, 8, false, true, 8, false}},
        {"single note", {60}, {48, 52, 55}, {2, false, 5, false, true, 25, false}},
        {"empty previous", {}, {48, 52, 55}, {3, false, 0, false, false, 0, false}},
        {"empty following", {48, 52}, {}, {2, false, 0, false, false, 0, false}},
        {"octave jump is parallel octave", {48, 60}, {50, 62}, {0, true, 2, true, false, 4, false}},
    };
    // The features do not depend on style, so one closed-style scorer serves every case.
    VoiceLeadScorer scorer(segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C"));
    for (auto const& c : cases) EXPECT_EQ(scorer.transitionFeatures(c.from, c.to), c.expected) << c.name;
}

struct TransitionCase {
    char const* name;
    Notes from;
    Notes to;
    char const* toChord;
    // With false, the static-bass and bass-octave-jump rules are left out of the sum.
    bool allowBassChanges;
    // Expected total, compared with a tolerance of 1e-9.
    double expected;
};

// Unchanged voicings have only rule weights in their score: -3 for the static top plus -12 for the
// static bass. Bass octave jump and its slash twin differ by exactly the -1000 that the jump rule
// adds when the slash does not silence it.
TEST(VoicerPortTransitionTest, ScoresWithVoiceLeadingRules) {
    std::vector<TransitionCase> const cases = {
        {"whole-tone rise", {60, 64, 67}, {62, 66, 69}, "C", true, -7.541049732343804},
        {"four to three", {48, 52, 55, 60}, {50, 53, 57}, "C", true, -3.711177868267185},
        {"unchanged: static top and bass", {60, 64, 67}, {60, 64, 67}, "C", true, -15.0},
        {"unchanged without bass changes: static top only", {60, 64, 67}, {60, 64, 67}, "C", false, -3.0},
        {"bass octave jump", {48, 52, 55}, {36, 52, 58}, "C", true, -1011.3434282380113},
        {"slash bass silences the bass rules", {48, 52, 55}, {36, 52, 58}, "C/Bb", true, -11.34342823801124},
        {"hidden octave and wide closed top", {60, 64, 67}, {64, 67, 76}, "C", true, -26.82807151880028},
        {"four to four", {55, 59, 62, 65}, {48, 52, 55, 60}, "C", true, -8.412210723318239},
        {"from nothing: count change only", {}, {48, 52, 55}, "C", true, 0.02310878621519088},
    };
    for (auto const& c : cases) {
        auto const options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C", c.allowBassChanges);
        // The from chord is always C; only the to chord changes, and it decides slash bass for the
        // last cases.
        EXPECT_NEAR(voicerPortTransitionScore(c.from, c.to, chordOf("C"), chordOf(c.toChord), options), c.expected, 1e-9)
            << c.name;
    }
}

TEST(VoicerPortTransitionTest, ClosedTopGapCostsTwoUnitsOfFive) {
    auto options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    Notes const from = {48, 52, 55};
    // The upper interval 53→60 is 7 semitones; the rule adds (interval − limit) × weight, which
    // here gives -10.
    Notes const wide = {48, 53, 60};  // upper interval 7
    double const with = voicerPortTransitionScore(from, wide, chordOf("C"), chordOf("F"), options);
    // Turning only this rule's weight off isolates its share.
    options.closedTopGapRule.weight = 0.0;
    double const without = voicerPortTransitionScore(from, wide, chordOf("C"), chordOf("F"), options);
    EXPECT_DOUBLE_EQ(with - without, -10.0);
    // Outside closed style the rule's mask does not select it.
    options = segmentOptions({48, 52, 55}, VoicingStyle::Shell, "C");
    double const shell = voicerPortTransitionScore(from, wide, chordOf("C"), chordOf("F"), options);
    options.closedTopGapRule.weight = 0.0;
    EXPECT_DOUBLE_EQ(shell, voicerPortTransitionScore(from, wide, chordOf("C"), chordOf("F"), options));
}

TEST(VoicerPortTransitionTest, ExtremeFixedNotesGiveFiniteScores) {
    auto const options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    // Out-of-order extremes: note differences near 2^32 must not overflow or lose finiteness.
    Notes const extreme = {INT_MAX, INT_MIN, INT_MAX};
    Notes const ordinary = {48, 52, 55};
    EXPECT_TRUE(std::isfinite(voicerPortTransitionScore(extreme, ordinary, chordOf("C"), chordOf("C"), options)));
    EXPECT_TRUE(std::isfinite(voicerPortTransitionScore(ordinary, extreme, chordOf("C"), chordOf("C"), options)));
    Notes twenty;
    // Twenty notes near INT_MAX take the path for more than thirteen notes as well.
    for (int i = 0; i < 20; ++i) twenty.push_back(INT_MAX - i);
    EXPECT_TRUE(std::isfinite(voicerPortTransitionScore(twenty, extreme, chordOf("C"), chordOf("C"), options)));
}

// The transition rules written out plainly from the alignment above, to check the scorer's
// one-pass feature work on random voicings.
std::int64_t plainPitchClass(std::int64_t value) { return ((value % 12) + 12) % 12; }

// Each feature written out directly from the reference alignment, with no shared work state, as
// the yardstick for the scorer's single pass.
TransitionFeatures referenceFeatures(Notes const& a, Notes const& b) {
    TransitionFeatures f;
    // The count change is taken even when one side is empty; it is the only feature set then.
    f.noteCountChange = std::llabs(static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size()));
    if (a.empty() || b.empty()) return f;
    auto const alignment = referenceAlign(a, b);
    auto const& pairs = alignment.pairs;
    f.leadingDistance = alignment.distance;
    // Checks every pair of aligned pairs, not just neighbours. Both must move by the same nonzero
    // amount, at an interval of a unison, octave or fifth measured from the earlier pair's from
    // note. Whole-tone rise: 60→62 and 67→69 both move 2, at an interval of 7.
    for (std::size_t k1 = 0; k1 < pairs.size(); ++k1) {
        for (std::size_t k2 = k1 + 1; k2 < pairs.size(); ++k2) {
            std::int64_t const p1 = pairs[k1].from;
            std::int64_t const p2 = pairs[k2].from;
            std::int64_t const move1 = std::int64_t{pairs[k1].to} - p1;
            std::int64_t const move2 = std::int64_t{pairs[k2].to} - p2;
            std::int64_t const interval = plainPitchClass(p2 - p1);
            if (move1 != 0 && move1 == move2 && (interval == 0 || interval == 7)) f.parallelPerfect = true;
        }
    }
    std::int64_t const firstA = a.front();
    std::int64_t const lastA = a.back();
    std::int64_t const firstB = b.front();
    std::int64_t const lastB = b.back();
    // The top is the last element, not the highest note, which matters for unsorted fixed
    // voicings.
    f.topMotion = std::llabs(lastB - lastA);
    for (std::size_t k = 0; k + 1 < pairs.size(); ++k) {
        // Neighbouring pairs overlap when one voice moves past where the other was. Single note to
        // triad: 60→48 followed by a pair starting on 60 gives 60 > 48, so they overlap.
        if (pairs[k + 1].from < pairs[k].to || pairs[k].from > pairs[k + 1].to) f.voiceOverlap = true;
    }
    if (a.size() >= 2 && b.size() >= 2) {
        std::int64_t const outerA = lastA - firstA;
        std::int64_t const outerB = lastB - firstB;
        std::int64_t const bassMotion = firstB - firstA;
        std::int64_t const topMotion = lastB - lastA;
        // The outer interval must be a unison, octave or fifth class, stay exactly the same size
        // and have its bass moved. Octave jump {48,60}→{50,62} keeps 12 with the bass moving 2.
        f.outerParallel = (plainPitchClass(outerA) == 0 || plainPitchClass(outerA) == 7) && firstA != firstB &&
                          outerB == outerA;
        // Arriving at a positive multiple of an octave by similar motion, where both outer voices
        // move at least 3 semitones. The hidden-octave case lands on 12 with moves of +4 and +9.
        f.hiddenOctave = outerB > 0 && outerB % 12 == 0 && ((bassMotion > 0) == (topMotion > 0)) && bassMotion != 0 &&
                         topMotion != 0 && std::llabs(topMotion) >= 3 && std::llabs(bassMotion) >= 3;
    }
    return f;
}

// Rules are added up first and the weighted features after them in a fixed order, because the
// random test compares with ASSERT_EQ and a different order of additions could change the last
// bit.
double referenceTransition(Notes const& a, Notes const& b, VoicerPortOptions const& o, bool slashBass) {
    auto const f = referenceFeatures(a, b);
    using enum ScoreFeature;
    auto const c = voicerPortEffectiveCoefficients(o);
    // A rule counts only when its style mask selects the options' style.
    auto const active = [&](VoicerPortRule const& r) { return voicerPortRuleActive(r, o.style); };
    double rules = 0.0;
    // The top and bass rules need notes on both sides.
    if (!a.empty() && !b.empty()) {
        if (active(o.staticTopRule) && a.back() == b.back()) rules = o.staticTopRule.weight;
        // The bass rules need bass changes allowed and neither chord carrying a slash bass.
        if (o.allowBassChanges && !slashBass) {
            std::int64_t const bassMotion = std::int64_t{b.front()} - a.front();
            if (active(o.staticBassRule) && bassMotion == 0) rules += o.staticBassRule.weight;
            // Same pitch class at least 12 apart, so jumps of two octaves count as well.
            if (active(o.bassOctaveJumpRule) && plainPitchClass(a.front()) == plainPitchClass(b.front()) &&
                std::llabs(bassMotion) >= 12) {
                rules += o.bassOctaveJumpRule.weight;
            }
        }
    }
    // The gap rule looks only at the new voicing, needs exactly three notes, and applies even when
    // the previous voicing is empty.
    if (active(o.closedTopGapRule) && b.size() == 3 && std::int64_t{b[2]} - b[1] > o.closedTopGapLimit) {
        rules += static_cast<double>(std::int64_t{b[2]} - b[1] - o.closedTopGapLimit) * o.closedTopGapRule.weight;
    }
    double score = 0.0;
    score += coefficient(c, ParallelPerfect) * (f.parallelPerfect ? 1.0 : 0.0);
    score += coefficient(c, NoteCountChange) * static_cast<double>(f.noteCountChange);
    score += coefficient(c, TopMotion) * static_cast<double>(f.topMotion);
    score += coefficient(c, OuterParallel) * (f.outerParallel ? 1.0 : 0.0);
    score += coefficient(c, VoiceOverlap) * (f.voiceOverlap ? 1.0 : 0.0);
    score += coefficient(c, LeadingDistance) * static_cast<double>(f.leadingDistance);
    score += coefficient(c, HiddenOctave) * (f.hiddenOctave ? 1.0 : 0.0);
    return score + rules;
}

TEST(VoicerPortTransitionTest, MatchesPlainRulesOnRandomVoicings) {
    // Candidates are ascending MIDI voicings of up to 13 notes with small steps (so parallels,
    // equal moves and ties are common); fixed voicings may be unsorted, repeat notes or leave the
    // MIDI range. Every score must equal the plain sum to the last bit, through each entry point.
    std::mt19937 random(23);
    // Candidates stay within the 13-note limit of the packed paths.
    std::uniform_int_distribution<int> size(1, 13);
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_int_distribution<int> note(0, 127);
    std::uniform_int_distribution<int> step(0, 7);
    std::uniform_int_distribution<int> shift(-14, 14);
    // Of the 20 kinds, 0 is empty, 1 is far outside MIDI, 2 is unsorted MIDI, 3 to 11 move the
    // previous voicing when there is one, and the rest climb in small steps.
    auto const voicing = [&](Notes const* near) {
        int const k = kind(random);
        if (k == 0) return Notes{};
        Notes v(static_cast<std::size_t>(size(random)));
        if (k == 1) {
            // Far outside the MIDI range, in any order.
            std::uniform_int_distribution<int> wide(-100000, 100000);
            for (int& n : v) n = wide(random);
            return v;
        }
        if (k == 2) {
            for (int& n : v) n = note(random);
            return v;
        }
        if (near != nullptr && !near->empty() && k < 12) {
            // The previous voicing moved: equal moves give parallels and kept outer intervals.
            v = *near;
            int const common = shift(random);
            // Each note takes the shared shift 14 times in 20 and its own shift otherwise, clamped
            // into 0..127.
            for (int& n : v) n = std::clamp(n + (kind(random) < 14 ? common : shift(random)), 0, 127);
            // One time in five the size changes, cutting notes or padding with copies of the last
            // note.
            if (kind(random) < 4) v.resize(static_cast<std::size_t>(size(random)), v.back());
            std::sort(v.begin(), v.end());
            return v;
        }
        int last = std::uniform_int_distribution<int>(24, 70)(random);
        // Capped at 127, so long climbs repeat the top note.
        for (int& n : v) n = std::min(127, last += step(random));
        return v;
    };
    // C/E and F7/Eb carry slash basses, which turn the bass rules off for the rounds that use
    // them.
    std::vector<char const*> const chords = {"C", "C/E", "G7b9", "Dm9", "F7/Eb"};
    for (auto style : {VoicingStyle::Closed, VoicingStyle::Anthem, VoicingStyle::KennyBarron}) {
        for (bool bassChanges : {true, false}) {
            auto const options = segmentOptions({48, 52, 55, 60}, style, "C7", bassChanges);
            VoiceLeadScorer scorer(options);
            for (int round = 0; round < 2000; ++round) {
                Notes const a = voicing(nullptr);
                Notes const b = voicing(&a);
                // The from chord changes every round and the to chord every five rounds, so every
                // 25 rounds cover every pair of the five chords.
                auto const fromChord = chordOf(chords[static_cast<std::size_t>(round) % chords.size()]);
                auto const toChord = chordOf(chords[static_cast<std::size_t>(round / 5) % chords.size()]);
                auto const fromTraits = voicerPortChordTraits(fromChord);
                auto const toTraits = voicerPortChordTraits(toChord);
                bool const slash = fromTraits.hasSlashBass || toTraits.hasSlashBass;
                double const expected = referenceTransition(a, b, options, slash);

                ASSERT_EQ(scorer.transitionFeatures(a, b), referenceFeatures(a, b)) << "round " << round;
                // A third of the checks: features, the full transition and, below, the pairs and
                // the measured path must all agree with the reference.
                ASSERT_EQ(scorer.transition(a, b, fromTraits, toTraits), expected) << "round " << round;
                // Alignment pairs exist only when both voicings have notes.
                if (a.empty() || b.empty()) continue;
                ASSERT_EQ(pairsOf(scorer.alignment()), referenceAlign(a, b).pairs) << "round " << round;
                // The solver's path: the distance first, then the score of the measured pair.
                scorer.measureAlignment(a, b);
                // The outlines and the bass-rule flag are worked out separately, as the solver
                // passes them, instead of coming from transition.
                double const measured = scorer.transitionOfMeasured(a, b, scorer.outline(a), scorer.outline(b),
                                                                    scorer.bassRulesApply(fromTraits, toTraits));
                ASSERT_EQ(measured, expected) << "round " << round;
                // The pairs must also match after the measured path, so pricing the pair also
                // walks the path back.
                ASSERT_EQ(pairsOf(scorer.alignment()), referenceAlign(a, b).pairs) << "round " << round;
            }
        }
    }
}

TEST(VoicerPortTransitionTest, FeaturesDoNotDependOnEarlierPairs) {
    // The scorer keeps per-move work state from one pair to the next; past a million pairs its
    // call tags wrap around. C moving up a tone, then a million held notes, then G moving up a
    // tone: G alone has no parallel, whatever an earlier pair left behind. With one voice the pairs
    // are compared in registers; past 16 voices (the others held below) they take the table walk
    // whose tags wrap.
    for (std::size_t voices : {std::size_t{1}, std::size_t{17}}) {
        SCOPED_TRACE(voices);
        VoiceLeadScorer scorer(segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C"));
        Notes held;
        // The held notes 30, 31 and up stay below every top note and never move.
        for (std::size_t k = 0; k + 1 < voices; ++k) held.push_back(30 + static_cast<int>(k));
        auto const with = [&held](int top) {
            Notes notes = held;
            notes.push_back(top);
            return notes;
        };
        Notes const c = with(60);
        Notes const d = with(62);
        Notes const g = with(67);
        Notes const a = with(69);
        EXPECT_FALSE(scorer.transitionFeatures(c, d).parallelPerfect);
        // The last held pair wraps the tags, so G's pair takes the first pair's tag again.
        for (int round = 0; round < (1 << 20) - 1; ++round) scorer.transitionFeatures(c, c);
        // Three repeats check that the reused tag gives the same answer each time it comes round
        // again.
        for (int round = 0; round < 3; ++round) EXPECT_FALSE(scorer.transitionFeatures(g, a).parallelPerfect) << round;
        // Within one pair the same two moves are a parallel fifth.
        Notes from = held;
        Notes to = held;
        from.insert(from.end(), {60, 67});
        to.insert(to.end(), {62, 69});
        // 60→62 with 67→69 moves both voices by 2 at a fifth.
        EXPECT_TRUE(scorer.transitionFeatures(from, to).parallelPerfect);
    }
}

// ---------------------------------------------------------------------------------------------
// Coefficients and bounds

TEST(VoicerPortCoefficientsTest, MaskedWeightsScaleTheBuiltInValues) {
    // The closed style with default weights must reproduce the built-in table exactly.
    auto options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    auto const& builtIn = voicerPortBuiltInCoefficients();
    EXPECT_EQ(voicerPortEffectiveCoefficients(options), builtIn);

    // Weight 1.0 with mask 0: no style changes any coefficient, only which rules apply.
    for (auto style : {VoicingStyle::Shell, VoicingStyle::Anthem, VoicingStyle::Split, VoicingStyle::GuideColor,
                       VoicingStyle::KennyBarron}) {
        options.style = style;
        EXPECT_EQ(voicerPortEffectiveCoefficients(options), builtIn);
    }

    options.style = VoicingStyle::Split;
    options.featureWeights[7] = {0.5, 0x08};   // selects split
    options.featureWeights[8] = {3.0, 0x01};   // selects closed only
    options.featureWeights[11] = {0.0, 0xFF};  // switched off for every style
    auto const effective = voicerPortEffectiveCoefficients(options);
    // A mask that selects the style scales the built-in value by the weight.
    EXPECT_DOUBLE_EQ(effective[7], 0.5 * builtIn[7]);
    // A mask that does not select the style leaves the built-in value, not zero.
    EXPECT_DOUBLE_EQ(effective[8], builtIn[8]);
    EXPECT_DOUBLE_EQ(effective[11], 0.0);
    // This value is exactly a third of the "from nothing" transition score of 0.02310878621519088,
    // which has only a count change of 3.
    EXPECT_DOUBLE_EQ(builtIn[1], 0.00770292873839696);
    EXPECT_DOUBLE_EQ(builtIn[6], 0.204282036350433);
}

TEST(VoicerPortCoefficientsTest, TransitionBoundHoldsOrIsUnbounded) {
    auto options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    VoiceLeadScorer scorer(options);
    using enum ScoreFeature;
    auto const& c = voicerPortBuiltInCoefficients();
    // With the built-in coefficients, the bound for a count change of at most 2 is made of these
    // two terms.
    EXPECT_DOUBLE_EQ(scorer.transitionUpperBound(2), 2 * coefficient(c, NoteCountChange) + coefficient(c, HiddenOctave));

    // No pair of voicings with a count change of at most 2 scores above the bound.
    std::mt19937 random(11);
    // Sizes 2 to 4 keep each count change within the bound's argument of 2.
    std::uniform_int_distribution<int> size(2, 4);
    std::uniform_int_distribution<int> note(40, 80);
    for (int round = 0; round < 2000; ++round) {
        Notes a(static_cast<std::size_t>(size(random)));
        Notes b(static_cast<std::size_t>(size(random)));
        for (int& n : a) n = note(random);
        for (int& n : b) n = note(random);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        auto const traits = voicerPortChordTraits(chordOf("C"));
        ASSERT_LE(scorer.transition(a, b, traits, traits), scorer.transitionUpperBound(2));
    }

    options.featureWeights[8] = {-1.0, 0xFF};  // rewards top motion without limit
    // A negative weight on an unlimited feature leaves no finite bound.
    EXPECT_TRUE(std::isinf(VoiceLeadScorer(options).transitionUpperBound(2)));
    options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    options.staticTopRule = {2.0, 0xFF};
    // A positive static-top weight for every style raises the bound by exactly that weight.
    EXPECT_DOUBLE_EQ(VoiceLeadScorer(options).transitionUpperBound(0), coefficient(c, HiddenOctave) + 2.0);
    options.closedTopGapRule = {1.0, 0x01};
    // A positive gap weight grows with the interval, so the bound becomes infinite.
    EXPECT_TRUE(std::isinf(VoiceLeadScorer(options).transitionUpperBound(0)));
    options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    options.featureWeights[0] = {std::nan(""), 0xFF};
    // NaN is not trusted as a bound; the result is infinite instead.
    EXPECT_TRUE(std::isinf(VoiceLeadScorer(options).transitionUpperBound(0)));
}

TEST(VoicerPortCoefficientsTest, TransitionCeilingNeverUndercutsTheScore) {
    // The solver skips a pair when the ceiling says it cannot reach the best path; a ceiling below
    // the real score would change results. Unsorted and far-out notes stand for fixed voicings.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> size(0, 15);
    std::uniform_int_distribution<int> note(30, 90);
    std::uniform_int_distribution<int> wild(0, 20);
    auto const voicing = [&] {
        Notes v(static_cast<std::size_t>(size(random)));
        // One note in 21 is pushed to half of INT_MIN or INT_MAX, and the voicing stays unsorted 6
        // times in 21.
        for (int& n : v) n = wild(random) == 0 ? (wild(random) < 10 ? INT_MIN / 2 : INT_MAX / 2) : note(random);
        if (wild(random) < 15) std::sort(v.begin(), v.end());
        return v;
    };
    std::vector<char const*> const chords = {"C", "C/E", "G7b9", "Dm9"};
    for (auto style : {VoicingStyle::Closed, VoicingStyle::Split, VoicingStyle::GuideColor}) {
        for (bool bassChanges : {true, false}) {
            VoiceLeadScorer scorer(segmentOptions({48, 52, 55}, style, "C7", bassChanges));
            for (int round = 0; round < 1500; ++round) {
                Notes const a = voicing();
                Notes const b = voicing();
                auto const ta = voicerPortChordTraits(chordOf(chords[static_cast<std::size_t>(round) % 4]));
                auto const tb = voicerPortChordTraits(chordOf(chords[static_cast<std::size_t>(round / 4) % 4]));
                double const score = scorer.transition(a, b, ta, tb);
                // The ceiling may be loose but must never be lower than the score.
                ASSERT_LE(score, scorer.transitionCeiling(a, b, ta, tb)) << "round " << round;
                // A pair that exactly reaches the best so far is never skipped.
                ASSERT_FALSE(scorer.transitionCannotReach(a, b, ta, tb, 1.5, 1.5 + score)) << "round " << round;
            }
        }
    }
}

TEST(VoicerPortCoefficientsTest, BatchCeilingTotalsMatchOneByOne) {
    // The solver keys a block's pairs with the batch form; its values must be the single form's to
    // the bit (the order pairs are priced in, and which are skipped, follow them), whatever the
    // weights, ceilings, distances and paths, and whatever number of pairs.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> real(-40.0, 40.0);
    // Distance floors of 0 to 1200 cover both near and far pairs.
    std::uniform_int_distribution<std::int32_t> distance(0, 1200);
    // Weights from tiny to huge on the distance feature test the rounding of the batch form.
    for (double const weight : {1.0, 0.37, 1e-12, 3e5}) {
        auto options = segmentOptions({48, 52, 55}, VoicingStyle::Anthem, "C7");
        options.featureWeights[11] = {weight, 0xFF};
        VoiceLeadScorer const scorer(options);
        // Sizes 0 to 16 include the empty batch and sizes on both sides of any lane width.
        for (std::size_t n = 0; n <= 16; ++n) {
            std::vector<double> value(n), magnitude(n), path(n), out(n);
            std::vector<std::int32_t> floor(n);
            for (std::size_t k = 0; k < n; ++k) {
                value[k] = real(random);
                // The magnitude is never smaller than the value's absolute size.
                magnitude[k] = std::fabs(real(random)) + std::fabs(value[k]);
                path[k] = real(random) * 1e3;
                floor[k] = distance(random);
            }
            scorer.ceilingTotals(n, value.data(), magnitude.data(), floor.data(), path.data(), out.data());
            for (std::size_t k = 0; k < n; ++k) {
                double const one = scorer.ceilingTotal({value[k], magnitude[k]}, floor[k], path[k]);
                // Bitwise comparison also tells -0.0 from 0.0 and NaN payloads apart, which ==
                // would not.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(out[k]), std::bit_cast<std::uint64_t>(one)) << n << " " << k;
            }
        }
    }
}

TEST(VoicerPortCoefficientsTest, NoCeilingWhenDistanceIsRewarded) {
    auto options = segmentOptions({48, 52, 55}, VoicingStyle::Closed, "C");
    // Rewarding distance means a farther pair can always score higher, so no finite ceiling
    // exists.
    options.featureWeights[11] = {-1.0, 0xFF};
    VoiceLeadScorer scorer(options);
    auto const traits = voicerPortChordTraits(chordOf("C"));
    EXPECT_TRUE(std::isinf(scorer.transitionCeiling({48, 52, 55}, {60, 64, 67}, traits, traits)));
    // Without a ceiling nothing may be skipped, even against a best of 1e9.
    EXPECT_FALSE(scorer.transitionCannotReach({48, 52, 55}, {60, 64, 67}, traits, traits, 0.0, 1e9));
    EXPECT_TRUE(scorer.roughnessIsPenalty());
    options.featureWeights[7] = {-1.0, 0xFF};
    // Flipping featureWeights[7] negative turns roughnessIsPenalty false.
    EXPECT_FALSE(VoiceLeadScorer(options).roughnessIsPenalty());
}

// ---------------------------------------------------------------------------------------------
// Unary scores

struct UnaryCase {
    char const* name;
    Notes voicing;
    char const* chord;
    VoicingStyle style;
    Notes anchor;
    // Expected score, compared with a tolerance of 1e-9.
    double expected;
};

TEST(VoicerPortUnaryTest, ScoresOfWorkedExamples) {
    std::vector<UnaryCase> const cases = {
        {"anchor itself", {48, 52, 55}, "C", VoicingStyle::Closed, {48, 52, 55}, -2.067495384099766},
        {"third-less low cluster", {40, 48, 55}, "C", VoicingStyle::Closed, {48, 52, 55}, -5.277554879616016},
        {"root far below the floor", {36, 52, 55}, "C", VoicingStyle::Closed, {48, 52, 55}, -46.69395854012055},
        {"split anchor", {48, 55, 64, 70}, "C7", VoicingStyle::Split, {48, 55, 64, 70}, -1.8339995443547292},
        {"split with fifth bass", {43, 52, 58, 60}, "C7", VoicingStyle::Split, {48, 55, 64, 70}, -16.220128799264856},
        {"anthem with low flat nine", {49, 55, 58, 64}, "C7b9", VoicingStyle::Anthem, {48, 52, 58, 61, 64},
         -33.17950997470016},
        {"slash bass", {46, 52, 55, 60}, "C/Bb", VoicingStyle::Anthem, {46, 52, 55, 60}, -3.272205668234485},
        {"kenny-barron low third", {50, 53, 57, 60, 64}, "Dm9", VoicingStyle::KennyBarron, {50, 53, 57, 60, 64},
         -53.92425465468096},
        {"guide-color sixth bass", {45, 55, 60, 64}, "C6", VoicingStyle::GuideColor, {48, 52, 57, 64},
         -20.95775565754432},
        {"empty voicing", {}, "C", VoicingStyle::Closed, {48, 52, 55}, -3.9615017235902696},
        {"single note", {60}, "C", VoicingStyle::Closed, {48, 52, 55}, -4.932383736700218},
    };
    // One cache state is shared by all cases, so cached entries from one chord or style must not
    // leak into another.
    VoicerPortCacheState caches;
    for (auto const& c : cases) {
        auto const chord = chordOf(c.chord);
        auto const options = segmentOptions(c.anchor, c.style, c.chord);
        // The anchor and the chord both shape the options, so each case derives its own.
        EXPECT_NEAR(voicerPortUnaryScore(c.voicing, chord, options, caches), c.expected, 1e-9) << c.name;
    }
}

// Each rule's share: the score with the rule minus the score with its weight set to 0, under the
// options voice leading derives from a closed-position C anchor for the given style.
struct RuleCase {
    char const* name;
    char const* chord;
    Notes voicing;
    VoicingStyle style;
    // Pointer to the rule being measured, so one loop can zero any rule in the options.
    VoicerPortRule VoicerPortOptions::*rule;
    double share;
    // Some rules are left with no style selected; this flag sets their mask to every style before
    // measuring.
    bool enableForEveryStyle = false;  // for the rules voice leading leaves without styles
};

TEST(VoicerPortUnaryTest, RuleShares) {
    using O = VoicerPortOptions;
    using S = VoicingStyle;
    std::vector<RuleCase> const cases = {
        {"low interval 3 under 5", "C", {48, 51, 55}, S::Split, &O::lowIntervalRule, -50.0},
        {"low interval not for closed", "C", {48, 51, 55}, S::Closed, &O::lowIntervalRule, 0.0},
        {"split fifth missing", "C", {48, 52, 55}, S::Split, &O::splitFifthRule, -18.0},
        {"split fifth present", "C", {48, 55, 64}, S::Split, &O::splitFifthRule, 0.0},
        {"split second note above ceiling", "C", {48, 64, 67}, S::Split, &O::splitFifthRule, 0.0},
        {"split chord without fifth", "C7no5", {48, 52, 58}, S::Split, &O::splitFifthRule, 0.0},
        {"low cluster at the ceiling counts", "C", {59, 60, 64}, S::Closed, &O::lowClusterRule, -36.0},
        {"low cluster one above the ceiling", "C", {60, 61, 64}, S::Closed, &O::lowClusterRule, 0.0},
        {"guide-color low cluster", "C", {55, 58, 64}, S::GuideColor, &O::lowClusterRule, -44.0},
        {"low tension in the two lowest", "C7b9", {49, 52, 55, 58}, S::Anthem, &O::lowTensionRule, -8.0},
        {"low tension twice", "C7#9#11", {51, 54, 58, 64}, S::Anthem, &O::lowTensionRule, -16.0},
        {"ninth is no low tension", "C9", {50, 52, 55, 58}, S::Anthem, &O::lowTensionRule, 0.0},
        {"slash bass on the tension pitch class", "C7b9/Db", {49, 52, 55, 58}, S::Anthem, &O::lowTensionRule, 0.0},
        {"non-root bass", "C", {52, 55, 60}, S::Split, &O::nonRootBassRule, -7.0},
        {"fifth bass interval", "C", {43, 48, 52}, S::Closed, &O::bassIntervalRule, -4.0},
        {"seventh bass interval", "C7", {46, 52, 55, 60}, S::Closed, &O::bassIntervalRule, -16.0},
        {"sixth bass interval", "C6", {45, 52, 55, 60}, S::Closed, &O::bassIntervalRule, -16.0},
        {"third bass interval", "C", {52, 55, 60}, S::Closed, &O::bassIntervalRule, 0.0},
        {"non-root bass high above the floor", "C", {52, 55, 60}, S::Closed, &O::highNonRootBassRule, -10.0},
        {"root bass under the floor", "C", {36, 52, 55}, S::Closed, &O::lowRootBassRule, -42.0},
        {"wide span when enabled", "C", {36, 52, 55}, S::Closed, &O::wideSpanRule, -6.0, true},
        {"wide span left off", "C", {36, 52, 55}, S::Closed, &O::wideSpanRule, 0.0},
        {"top gap when enabled", "C", {48, 52, 59}, S::Closed, &O::topGapRule, -4.0, true},
        {"top gap left off", "C", {48, 52, 59}, S::Closed, &O::topGapRule, 0.0},
    };
    VoicerPortCacheState caches;
    for (auto const& c : cases) {
        auto const chord = chordOf(c.chord);
        auto options = segmentOptions({48, 52, 55}, c.style, "C7");
        // A mask of 0xFF selects every style, so the rule's share shows up.
        if (c.enableForEveryStyle) (options.*c.rule).styleMask = 0xFF;
        double const with = voicerPortUnaryScore(c.voicing, chord, options, caches);
        (options.*c.rule).weight = 0.0;
        double const without = voicerPortUnaryScore(c.voicing, chord, options, caches);
        EXPECT_NEAR(with - without, c.share, 1e-9) << c.name;
    }
}

TEST(VoicerPortUnaryTest, BassRulesNeedBassChangesAndNoSlash) {
    VoicerPortCacheState caches;
    // Bass changes are off: neither bass rule may move the score.
    auto options = segmentOptions({48, 52, 55}, VoicingStyle::Split, "C", false);
    Notes const thirdBass = {52, 55, 60};
    double const base = voicerPortUnaryScore(thirdBass, chordOf("C"), options, caches);
    options.nonRootBassRule.weight = 0.0;
    options.highNonRootBassRule.weight = 0.0;
    // The score must not change once the two weights are zeroed.
    EXPECT_DOUBLE_EQ(base, voicerPortUnaryScore(thirdBass, chordOf("C"), options, caches));

    options = segmentOptions({48, 52, 55}, VoicingStyle::Split, "C", true);
    // Bass changes are on, but the slash chord C/E must still silence both bass rules.
    double const slash = voicerPortUnaryScore(thirdBass, chordOf("C/E"), options, caches);
    options.nonRootBassRule.weight = 0.0;
    options.highNonRootBassRule.weight = 0.0;
    EXPECT_DOUBLE_EQ(slash, voicerPortUnaryScore(thirdBass, chordOf("C/E"), options, caches));
}

TEST(VoicerPortUnaryTest, ExtremeFixedNotesGiveFiniteScores) {
    VoicerPortCacheState caches;
    auto const options = segmentOptions({48, 52, 55}, VoicingStyle::Split, "C");
    // Extremes in either order, a lone INT_MIN and five equal INT_MAX notes.
    for (Notes const& voicing : {Notes{INT_MIN, INT_MAX}, Notes{INT_MAX, INT_MIN, INT_MAX}, Notes{INT_MIN},
                                 Notes{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}}) {
        // Includes a slash chord whose bass lies on the tension's pitch class.
        for (char const* chord : {"C", "C7b9/Db", "C7b9"}) {
            EXPECT_TRUE(std::isfinite(voicerPortUnaryScore(voicing, chordOf(chord), options, caches))) << chord;
        }
    }
}

TEST(VoicerPortChordTraitsTest, TensionMaskAndFifth) {
    auto const altered = voicerPortChordTraits(chordOf("D7b9"));
    // Pitch classes count from C = 0, so D is 2.
    EXPECT_EQ(altered.root, 2);
    EXPECT_FALSE(altered.hasSlashBass);
    EXPECT_TRUE(altered.hasFifth);
    // The flat nine of D is E flat, pitch class 3, so only bit 3 is set.
    EXPECT_EQ(altered.lowTensionMask, 1u << 3);  // E flat

    auto const slash = voicerPortChordTraits(chordOf("C7b9/Db"));
    EXPECT_TRUE(slash.hasSlashBass);
    // Db is pitch class 1.
    EXPECT_EQ(slash.slashBassPitchClass, 1);

    // Neither C13 nor Csus2 sets any bit in the low tension mask.
    EXPECT_EQ(voicerPortChordTraits(chordOf("C13")).lowTensionMask, 0u);
    EXPECT_FALSE(voicerPortChordTraits(chordOf("Csus2")).lowTensionMask);
}

}  // namespace
}  // namespace tonquill
