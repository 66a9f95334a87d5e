/*
 * Checks key detection over chord lists. detectKeyDetailed returns a key with a score and a
 * confidence, Key::detect must pick the same key, and detail::scoreKeyCandidate scores one chosen
 * candidate. The example rows pin scores and confidences to within 1e-6, so any change to the
 * scoring weights fails a row. Further tests cover weight rules, slash basses, the first- and
 * last-chord position terms, and the quality-text classifiers behind chord families.
 */
#include "tonquill/theory/key_detection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tonquill {
namespace {

constexpr double kTolerance = 1e-6;
constexpr PitchClass C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

Key major(PitchClass tonic) { return {tonic, Mode::Major, MinorScaleType::Natural}; }
Key naturalMinor(PitchClass tonic) { return {tonic, Mode::Minor, MinorScaleType::Natural}; }
Key melodicMinor(PitchClass tonic) { return {tonic, Mode::Minor, MinorScaleType::Melodic}; }

// A weight of 0.0 is used below to keep a chord's position in the list while removing its own
// contribution.
WeightedChordLike chord(PitchClass root, std::string quality, double weight = 1.0) {
    return {root, std::move(quality), std::nullopt, weight};
}

WeightedChordLike slashChord(PitchClass root, std::string quality, PitchClass bass) {
    return {root, std::move(quality), bass, 1.0};
}

// Drops the weights so that the unweighted Key::detect overload can be compared with weighted
// detection.
std::vector<ChordLike> unweighted(std::vector<WeightedChordLike> const& chords) {
    std::vector<ChordLike> out;
    for (auto const& c : chords) out.push_back({c.root, c.quality, c.bass});
    return out;
}

struct DetectionCase {
    std::string name;
    std::vector<WeightedChordLike> chords;
    Key key;
    double score;
    double confidence;
};

class KeyDetectionExamples : public ::testing::TestWithParam<DetectionCase> {};

// Each row goes through both entry points, so detailed and plain detection must agree on the
// winning key.
TEST_P(KeyDetectionExamples, ReproducesScoreAndConfidence) {
    DetectionCase const& c = GetParam();
    KeyDetectionResult const result = detectKeyDetailed(c.chords);
    EXPECT_EQ(result.key, c.key);
    EXPECT_NEAR(result.score, c.score, kTolerance);
    EXPECT_NEAR(result.confidence, c.confidence, kTolerance);
    EXPECT_EQ(Key::detect(c.chords), c.key);
}

// Empty input falls back to C major with score and confidence 0. A lone silent C chord scores
// exactly 5.0, the first-on-tonic bonus alone, with confidence 5/6. "UnknownQualityText" shows
// that text outside every family drives the score far negative, with near-zero confidence.
INSTANTIATE_TEST_SUITE_P(
    Lists, KeyDetectionExamples,
    ::testing::Values(
        DetectionCase{"Empty", {}, major(C), 0.0, 0.0},
        DetectionCase{"PlainCadenceInC",
                      {chord(C, "maj"), chord(F, "maj"), chord(G, "maj"), chord(C, "maj")},
                      major(C),
                      20.442842,
                      1.0},
        DetectionCase{"NaturalMinorCadence",
                      {chord(A, "m"), chord(D, "m"), chord(E, "maj"), chord(A, "m")},
                      naturalMinor(A),
                      19.293006,
                      0.152762},
        DetectionCase{"MelodicMinorCadence",
                      {chord(A, "mM7"), chord(B, "m7"), chord(E, "7"), chord(A, "mM7")},
                      melodicMinor(A),
                      33.136870,
                      0.490496},
        DetectionCase{"BluesInC",
                      {chord(C, "7"), chord(F, "7"), chord(C, "7"), chord(G, "7"), chord(F, "7"),
                       chord(C, "7")},
                      major(C),
                      10.885658,
                      1.0},
        DetectionCase{"SingleMinorChord", {chord(A, "m")}, naturalMinor(A), 0.366308, 0.25},
        DetectionCase{"SingleMajorChord", {chord(C, "maj")}, major(C), -4.004228, 1.0},
        DetectionCase{"SingleSilentChord", {chord(C, "maj", 0.0)}, major(C), 5.0, 5.0 / 6.0},
        DetectionCase{"SilentLastChordTakesLastPlace",
                      {chord(C, "maj"), chord(G, "7", 0.0)},
                      major(C),
                      -10.204228,
                      1.0},
        DetectionCase{"UnknownQualityText", {chord(C, "zz")}, major(C), -57.427083, 0.000919},
        // Every major candidate scores 0, every natural minor too: major wins the tie and the
        // earliest tonic comes first.
        DetectionCase{"ZeroWeightTieGoesToMajor", {chord(D, "5", 0.0)}, major(C), 0.0, 0.0}),
    [](auto const& info) { return info.param.name; });

// For the same cadence, F major scores -20.110948 against C major's 20.442842. In the minor
// cadence, melodic A minor trails natural by 3.1.
TEST(KeyDetectionRunnerUp, CandidateScoresMatchTheRanking) {
    std::vector<WeightedChordLike> const cadence{chord(C, "maj"), chord(F, "maj"), chord(G, "maj"),
                                                 chord(C, "maj")};
    EXPECT_NEAR(detail::scoreKeyCandidate(cadence, major(F)).score, -20.110948, kTolerance);

    std::vector<WeightedChordLike> const minorCadence{chord(A, "m"), chord(D, "m"), chord(E, "maj"),
                                                      chord(A, "m")};
    EXPECT_NEAR(detail::scoreKeyCandidate(minorCadence, melodicMinor(A)).score, 16.193006,
                kTolerance);

    // The melodic candidate of a lone minor chord differs only by its starting -1.
    std::vector<WeightedChordLike> const single{chord(A, "m")};
    EXPECT_NEAR(detail::scoreKeyCandidate(single, melodicMinor(A)).score, 0.366308 - 1.0,
                kTolerance);
}

// An empty unweighted list also gives C major. The last check compares only the two weighted
// calls, not which key wins.
TEST(KeyDetectionWeights, UnweightedDetectUsesWeightOne) {
    std::vector<WeightedChordLike> const chords{chord(A, "m", 1.0), chord(D, "m7", 1.0),
                                                chord(E, "7", 1.0), chord(A, "m", 1.0)};
    EXPECT_EQ(Key::detect(unweighted(chords)), detectKeyDetailed(chords).key);
    EXPECT_EQ(Key::detect(std::vector<ChordLike>{}), major(C));

    // Weights are honoured by the weighted overload: a heavy G chord outweighs a light C.
    std::vector<WeightedChordLike> const leaning{chord(C, "maj", 0.2), chord(G, "maj", 3.0)};
    EXPECT_EQ(Key::detect(leaning), detectKeyDetailed(leaning).key);
}

// Zero, negative, infinite and NaN weights all reproduce the silent-chord rows. Alone the chord
// scores 5.0 with confidence 5/6, and as the last chord the pair scores -10.204228.
TEST(KeyDetectionWeights, InvalidWeightsSilenceTheChord) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    for (double bad : {0.0, -1.0, -inf, nan, inf}) {
        SCOPED_TRACE(bad);
        KeyDetectionResult const single = detectKeyDetailed({chord(C, "maj", bad)});
        EXPECT_EQ(single.key, major(C));
        EXPECT_NEAR(single.score, 5.0, kTolerance);
        EXPECT_NEAR(single.confidence, 5.0 / 6.0, kTolerance);

        KeyDetectionResult const pair = detectKeyDetailed({chord(C, "maj"), chord(G, "7", bad)});
        EXPECT_EQ(pair.key, major(C));
        EXPECT_NEAR(pair.score, -10.204228, kTolerance);
    }
}

// Weights up to the largest double, mixed with 1e300 and 1e-300, must not yield a NaN score, a
// confidence outside 0 to 1, or a tonic above 11.
TEST(KeyDetectionWeights, ExtremeFiniteWeightsStillRankAndBoundConfidence) {
    double const huge = std::numeric_limits<double>::max();
    for (auto const& chords :
         {std::vector<WeightedChordLike>{chord(C, "maj", huge)},
          std::vector<WeightedChordLike>{chord(C, "maj", huge), chord(F, "7", huge),
                                         chord(B, "dim", 1e300), chord(E, "m", 1e-300)}}) {
        KeyDetectionResult const result = detectKeyDetailed(chords);
        EXPECT_FALSE(std::isnan(result.score));
        EXPECT_GE(result.confidence, 0.0);
        EXPECT_LE(result.confidence, 1.0);
        EXPECT_LT(result.key.tonic, 12);
    }
}

// The 1e-12 tolerance means the in-scale bonus of 0.15 and the out-of-scale penalty of 0.25 are
// exact offsets.
TEST(KeyDetectionSlashBass, BassInsideOrOutsideTheScaleShiftsTheScore) {
    double const plain = detail::scoreKeyCandidate({chord(C, "maj")}, major(C)).score;
    auto scoreWithBass = [](PitchClass bass) {
        return detail::scoreKeyCandidate({slashChord(C, "maj", bass)}, major(C)).score;
    };
    EXPECT_NEAR(scoreWithBass(C), plain, 1e-12);         // a bass equal to the root is no slash
    EXPECT_NEAR(scoreWithBass(E), plain + 0.15, 1e-12);  // in the scale
    EXPECT_NEAR(scoreWithBass(6), plain - 0.25, 1e-12);  // F# lies outside C major
}

// The silent G chord adds no chord score of its own, so only position terms differ: -5.0 - 2.0 +
// (3.2 - 1.2), a net -5.0.
TEST(KeyDetectionCandidates, LaterWeightlessChordsStillDecideFirstAndLastPlace) {
    // A zero-weight opening chord on another root removes the first-on-tonic bonus (5.0) only.
    std::vector<WeightedChordLike> const opened{chord(G, "maj", 0.0), chord(C, "maj")};
    std::vector<WeightedChordLike> const alone{chord(C, "maj")};
    double const withOpening = detail::scoreKeyCandidate(opened, major(C)).score;
    double const without = detail::scoreKeyCandidate(alone, major(C)).score;
    // Besides the lost 5.0 the tonic chord is no longer first (-2.0) and now follows a G major
    // chord (last-chord arrival 3.2 instead of 1.2).
    EXPECT_NEAR(withOpening, without - 5.0 - 2.0 + 2.0, 1e-9);
}

struct FamilyCase {
    char const* quality;
    int family;
};

// In these rows, 0 covers major-type text including "6", "add" and "maj7#5"; 1 is minor; 2 is
// dominant-type text such as "69", "add9" and "alt"; 3 is diminished; 4 is half-diminished; 5 is
// augmented, where "+" wins even after "maj7"; 6 is suspended. Matching is case-sensitive, so "M7"
// and "Maj" fall to 7, as do "5" and unrecognized text.
TEST(QualityFamilyCode, ClassifiesTextAsWritten) {
    FamilyCase const cases[] = {
        {"", 0},    {"maj", 0},   {"6", 0},    {"maj7#5", 0},   {"maj9", 0}, {"add", 0},
        {"m", 1},   {"-7", 1},    {"mM7", 1},  {"madd9", 1},    {"min", 1},  {"7", 2},
        {"9", 2},   {"13", 2},    {"11", 2},   {"69", 2},       {"add9", 2}, {"7alt", 2},
        {"alt", 2}, {"7#5", 2},   {"dim", 3},  {"dim7", 3},     {"°7", 3},   {"o7", 3},
        {"o", 3},   {"m7b5", 4},  {"ø7", 4},   {"ødim", 4},     {"aug", 5},  {"+", 5},
        {"7+", 5},  {"maj7+", 5}, {"sus4", 6}, {"7sus4", 6},    {"sus2", 6}, {"5", 7},
        {"M7", 7},  {"Maj", 7},   {"zz", 7},   {"\xff\xfe", 7},
    };
    for (FamilyCase const& c : cases) {
        EXPECT_EQ(qualityFamilyCode(c.quality), c.family) << '"' << c.quality << '"';
    }
}

// Half-diminished text is checked before diminished, "o" counts only as the first character, and
// "aug" or "+" inside the text count as augmented. The major-seventh family is "maj" or "M"
// followed by 7, 9, 11 or 13, including "mM7", while "Maj7" and "mMaj7" fail on case.
TEST(QualityFamilyCode, TextTests) {
    EXPECT_TRUE(isHalfDiminishedQuality("m7b5"));
    EXPECT_TRUE(isHalfDiminishedQuality("ø"));
    EXPECT_FALSE(isHalfDiminishedQuality("m7"));

    EXPECT_TRUE(isDiminishedQualityText("o"));
    EXPECT_TRUE(isDiminishedQualityText("°"));
    EXPECT_FALSE(isDiminishedQualityText("m7b5dim"));  // half-diminished wins
    EXPECT_FALSE(isDiminishedQualityText("7o"));       // "o" counts only at the start

    EXPECT_TRUE(isAugmentedQualityText("+"));
    EXPECT_TRUE(isAugmentedQualityText("7+9"));
    EXPECT_TRUE(isAugmentedQualityText("maug"));
    EXPECT_FALSE(isAugmentedQualityText("Aug"));  // case-sensitive

    for (char const* q : {"maj7", "maj9", "maj11", "maj13", "M7", "M9", "M11", "M13", "mM7"}) {
        EXPECT_TRUE(isMajorSeventhFamilyQuality(q)) << q;
    }
    for (char const* q : {"maj", "7", "M", "Maj7", "mMaj7", "m7"}) {
        EXPECT_FALSE(isMajorSeventhFamilyQuality(q)) << q;
    }
}

}  // namespace
}  // namespace tonquill
