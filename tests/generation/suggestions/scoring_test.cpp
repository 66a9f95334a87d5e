#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tonquill/generation/suggestions/context_cache.hpp"
#include "tonquill/generation/suggestions/score_terms.hpp"
#include "tonquill/generation/suggestions/scoring.hpp"

namespace tonquill {
namespace {

using test::chordOf;
using test::contextIn;
using test::suggestionOf;

constexpr double kTolerance = 1e-9;

TEST(SuggestionScoreTerms, RootMotion) {
    double const expected[12] = {0.1, 0, 0.15, 0, 0, 0.3, 0, 0.25, 0, 0, 0.15, 0};
    for (int d = 0; d < 12; ++d) {
        EXPECT_DOUBLE_EQ(rootMotionScore(7, static_cast<PitchClass>((7 + d) % 12)), expected[d]) << d;
    }
}

TEST(SuggestionScoreTerms, VoiceLeadingBonus) {
    // G7 -> Cmaj7: the third B stays (0.02), the seventh F falls to E (0.03).
    EXPECT_NEAR(voiceLeadingBonus(chordOf("G7"), chordOf("Cmaj7")), 0.05, kTolerance);
    // G7 -> C: only the seventh's fall.
    EXPECT_NEAR(voiceLeadingBonus(chordOf("G7"), chordOf("C")), 0.03, kTolerance);
    // More than three quarters shared: nothing.
    EXPECT_EQ(voiceLeadingBonus(chordOf("C"), chordOf("Cmaj7")), 0.0);
}

TEST(SuggestionScoreTerms, ToneMotionProximityCommonTones) {
    EXPECT_NEAR(toneMotionScore(chordOf("G7"), chordOf("C"), 0.004, 0.017, 0.006), 0.05, kTolerance);
    EXPECT_NEAR(toneMotionScore(chordOf("G7"), chordOf("C"), 1, 1, 1), 0.08, kTolerance);  // capped
    EXPECT_NEAR(voiceProximityScore(chordOf("C"), chordOf("C"), 0.03), 0.03, kTolerance);
    // C -> Am: C and E stay, G moves a whole tone: average 2/3, same size.
    EXPECT_NEAR(voiceProximityScore(chordOf("C"), chordOf("Am"), 0.03), 0.03, kTolerance);
    // C -> Ebmaj7 shares G: one common tone, scaled by 4 / 4.
    EXPECT_NEAR(commonToneScore(chordOf("C"), chordOf("Ebmaj7"), 0.02, 0.055), 0.02, kTolerance);
}

TEST(SuggestionScoreTerms, QualityClassesAndColours) {
    std::pair<char const*, int> const families[] = {{"", 0},      {"maj7", 0}, {"m7", 1}, {"-", 1},   {"sus4", 2},
                                                    {"7", 2},     {"9", 2},    {"13b9", 2}, {"sus2", 2}, {"dim", 3},
                                                    {"major_dominant", 0}};
    for (auto const& [text, cls] : families) EXPECT_EQ(qualityFamilyClass(text), cls) << text;
    EXPECT_EQ(qualityListClass("maj"), 0);
    EXPECT_EQ(qualityListClass("m11"), 1);
    EXPECT_EQ(qualityListClass("7#11"), 2);
    EXPECT_EQ(qualityListClass("m13"), 3);
    EXPECT_EQ(colorIntervals(chordOf("C13")), (std::vector<int>{14, 21}));
    EXPECT_EQ(colorIntervals(chordOf("C7sus4")), (std::vector<int>{5}));
    EXPECT_EQ(firstPresentTone(chordOf("G7"), {3, 4}), 11);
    EXPECT_FALSE(firstPresentTone(chordOf("G5"), {3, 4}));
}

TEST(SuggestionScoring, SmartScoreAddsVoiceLeadingAndSize) {
    auto smart = suggestionOf("Cmaj7", SuggestionCategory::Smart, 0.9);
    EXPECT_NEAR(scoreSuggestion(smart, contextIn(0, Mode::Major, "C", {"G7"}), nullptr), 0.97, kTolerance);
    smart.score = 1.0;
    EXPECT_EQ(scoreSuggestion(smart, contextIn(0, Mode::Major, "C", {"G7"}), nullptr), 1.0);
    // No context at all: the average is 4.0 intervals, a four-note chord gets the size term 0.02.
    smart.score = 0.5;
    EXPECT_NEAR(scoreSuggestion(smart, contextIn(0, Mode::Major, "C"), nullptr), 0.52, kTolerance);
}

ChordSuggestion secondaryDominantG7() {
    auto g7 = suggestionOf("G7", SuggestionCategory::SecondaryDominant, 0.0, 0);
    g7.targetQuality = "maj";
    g7.relationKind = 1;
    return g7;
}

TEST(SuggestionScoring, SecondaryDominantResolvingToTheNextChord) {
    // base 0.02 + 0.15 * 0.3 + 0.32; size 0.026; 0.8 * 0.03 voice leading; extension 0.032; target
    // fit 0.04; shape 0.006; +0.34; tone motion 0.05; resolution 0.075 + 0.075 + 0.04.
    double const expected = 0.385 + 0.026 + 0.024 + 0.032 + 0.04 + 0.006 + 0.34 + 0.05 + 0.19;
    EXPECT_NEAR(scoreSuggestion(secondaryDominantG7(), contextIn(0, Mode::Major, "C", {}, "C"), nullptr), expected,
                kTolerance);
}

TEST(SuggestionScoring, SecondaryDominantMissingTheNextChord) {
    // Base 0.02 + 0.15 * 0.15 - 0.06, size 0.026, extension 0.032, shape 0.006, then -0.6; no target
    // fit, resolution or colour.
    double const expected = 0.02 + 0.0225 - 0.06 + 0.026 + 0.032 + 0.006 - 0.6;
    EXPECT_NEAR(scoreSuggestion(secondaryDominantG7(), contextIn(0, Mode::Major, "C", {}, "Am"), nullptr), expected,
                kTolerance);
}

TEST(SuggestionScoring, CorpusTransitionsRaiseTheBase) {
    ChordCorpus corpus;
    ASSERT_TRUE(corpus.loadFromJson(R"({"bigrams": {"ii": {"V7": 0.5}}})"));
    auto const context = contextIn(0, Mode::Major, "C", {"Dm"});
    double const without = scoreSuggestion(secondaryDominantG7(), context, nullptr);
    double const with = scoreSuggestion(secondaryDominantG7(), context, &corpus);
    EXPECT_NEAR(with - without, 1.65 * 0.5, kTolerance);
}

TEST(SuggestionScoring, RepeatingAPreviousChordCostsOnce) {
    auto mi = suggestionOf("Fm", SuggestionCategory::ModalInterchange);
    mi.relationKind = 6;
    mi.targetQuality = "minor";
    double const once = scoreSuggestion(mi, contextIn(0, Mode::Major, "C", {"Fm"}), nullptr);
    double const thrice = scoreSuggestion(mi, contextIn(0, Mode::Major, "C", {"Fm", "Fm", "Fm"}), nullptr);
    EXPECT_NEAR(once, thrice, kTolerance);
    double const other = scoreSuggestion(mi, contextIn(0, Mode::Major, "C", {"F#m"}), nullptr);
    EXPECT_LT(once, other);
}

TEST(SuggestionScoring, DiminishedSizeFollowsTheContext) {
    auto approach = [](char const* symbol) {
        auto s = suggestionOf(symbol, SuggestionCategory::DiminishedApproach, 0.0, 0);
        s.relationKind = 3;
        return s;
    };
    // Triads around (average 3.0): the triad gains 0.035, the seventh chord loses 0.025; both miss
    // the next chord G (-0.6) and gain nothing else that differs but size and voice leading.
    auto const context = contextIn(0, Mode::Major, "C", {"F"}, "G");
    double const triad = scoreSuggestion(approach("Bdim"), context, nullptr);
    double const seventh = scoreSuggestion(approach("Bm7b5"), context, nullptr);
    double const vlTriad = voiceLeadingBonus(chordOf("F"), chordOf("Bdim"));
    double const vlSeventh = voiceLeadingBonus(chordOf("F"), chordOf("Bm7b5"));
    EXPECT_NEAR((triad - vlTriad) - (seventh - vlSeventh), 0.035 + 0.025, kTolerance);
}

TEST(SuggestionScoring, ApproachFromASemitoneBelowGainsItsStep) {
    // Bdim toward the next chord C: as an approach from below the target is a semitone above its
    // root (+0.014, scaled by min(3.5 / 3, 1)); read as an approach from above it is not.
    auto const context = contextIn(0, Mode::Major, "C", {}, "C");
    auto below = suggestionOf("Bdim", SuggestionCategory::DiminishedApproach, 0.0, 0);
    below.relationKind = 3;
    auto above = below;
    above.relationKind = 4;
    EXPECT_NEAR(scoreSuggestion(below, context, nullptr) - scoreSuggestion(above, context, nullptr), 0.014,
                kTolerance);
}

TEST(ContextSubsumption, KeepsTheSizeNearestTheContext) {
    auto const pair = [] {
        return std::vector<ChordSuggestion>{suggestionOf("C", SuggestionCategory::Diatonic),
                                            suggestionOf("Cmaj7", SuggestionCategory::Diatonic)};
    };
    auto triads = pair();
    applyContextSubsumption(triads, contextIn(0, Mode::Major, "C", {"F", "G"}));
    EXPECT_EQ(test::symbolsOf(triads), (std::vector<std::string>{"C"}));
    auto sevenths = pair();
    applyContextSubsumption(sevenths, contextIn(0, Mode::Major, "C", {"Fmaj7", "G7"}));
    EXPECT_EQ(test::symbolsOf(sevenths), (std::vector<std::string>{"Cmaj7"}));
    std::vector<ChordSuggestion> mixed{suggestionOf("C", SuggestionCategory::Smart),
                                       suggestionOf("Cmaj7", SuggestionCategory::Diatonic)};
    applyContextSubsumption(mixed, contextIn(0, Mode::Major, "C", {"F", "G"}));
    EXPECT_EQ(mixed.size(), 2U);
}

TEST(SuggestionContextCache, AggregatesOnceAndTokensLazily) {
    auto const context = contextIn(0, Mode::Major, "C", {"C", "Am7", "F"}, "G7");
    SuggestionContextCache const cache(context);
    EXPECT_DOUBLE_EQ(cache.averageToneCount(), (3 + 4 + 3 + 4) / 4.0);
    EXPECT_DOUBLE_EQ(cache.bestRootMotionFromPrevious(0), 0.25);  // F -> C; the next chord does not count
    EXPECT_TRUE(cache.playedBefore(9, "m7"));
    EXPECT_FALSE(cache.playedBefore(9, "m"));
    EXPECT_EQ(cache.previousToken(), "IV");
    EXPECT_EQ(cache.nextToken(), "V7");
    EXPECT_DOUBLE_EQ(averageContextToneCount(contextIn(0, Mode::Major, "C")), 4.0);
}

TEST(SuggestionScoring, UnnameableContextChordFailsTheScore) {
    // A context chord without a corpus token throws the Roman derivation's error through.
    ChordCorpus corpus;
    ASSERT_TRUE(corpus.loadFromJson(R"({"bigrams": {"I": {"V": 0.5}}})"));
    auto context = contextIn(0, Mode::Major, "C", {"C"});
    context.keyRootSpelling = "H";
    EXPECT_THROW(scoreSuggestion(secondaryDominantG7(), context, &corpus), std::runtime_error);
}

}  // namespace
}  // namespace tonquill
