/*
 * Tests the mode guesser for Roman-numeral progressions. Each token is split into features and
 * scored under three hypotheses (major, natural minor, melodic minor), and each adjacent pair adds
 * a transition score. inferRomanModeDetailed then reports the winning mode, the minor scale type,
 * the score and a confidence. Two helpers give the three scores for one token or one pair, so the
 * tables can list them side by side. The parameterised cases pin whole-progression results; later
 * tests pin feature splitting, numeral reading, the token score rows, the transition bonuses, and
 * a bounded confidence on very large input.
 */
#include "tonquill/theory/roman_mode_inference.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using detail::romanModeTokenFeatures;
using detail::romanModeTokenScore;
using detail::romanModeTransitionScore;

// Totals per hypothesis: major, natural minor, melodic minor.
std::array<double, 3> tokenScores(std::string const& token) {
    // Features are computed once and then scored in the fixed order major, natural minor, melodic
    // minor that every triple below uses.
    auto const f = romanModeTokenFeatures(token);
    return {romanModeTokenScore(f, Mode::Major, MinorScaleType::Natural),
            romanModeTokenScore(f, Mode::Minor, MinorScaleType::Natural),
            romanModeTokenScore(f, Mode::Minor, MinorScaleType::Melodic)};
}

std::array<double, 3> transitionScores(std::string const& first, std::string const& second) {
    auto const a = romanModeTokenFeatures(first);
    auto const b = romanModeTokenFeatures(second);
    return {romanModeTransitionScore(a, b, Mode::Major, MinorScaleType::Natural),
            romanModeTransitionScore(a, b, Mode::Minor, MinorScaleType::Natural),
            romanModeTransitionScore(a, b, Mode::Minor, MinorScaleType::Melodic)};
}

void expectTriple(std::array<double, 3> const& actual, std::array<double, 3> const& expected) {
    // The 1e-9 tolerance absorbs rounding in decimal sums such as 4.8 + 4.2.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "hypothesis " << i;
}

struct InferenceCase {
    std::string name;
    std::vector<std::string> tokens;
    Mode mode;
    MinorScaleType scaleType;
    double score;
    double confidence;
};

class RomanModeInferenceExamples : public ::testing::TestWithParam<InferenceCase> {};

TEST_P(RomanModeInferenceExamples, PicksModeScoreAndConfidence) {
    InferenceCase const& c = GetParam();
    RomanModeInference const result = inferRomanModeDetailed(c.tokens);
    EXPECT_EQ(result.mode, c.mode);
    EXPECT_EQ(result.minorScaleType, c.scaleType);
    EXPECT_NEAR(result.score, c.score, 1e-9);
    EXPECT_NEAR(result.confidence, c.confidence, 1e-9);
}

constexpr auto kMajor = Mode::Major;
constexpr auto kMinor = Mode::Minor;
constexpr auto kNatural = MinorScaleType::Natural;
constexpr auto kMelodic = MinorScaleType::Melodic;

INSTANTIATE_TEST_SUITE_P(
    Progressions, RomanModeInferenceExamples,
    ::testing::Values(
        InferenceCase{"Empty", {}, kMajor, kNatural, 0.0, 0.0},
        InferenceCase{"MajorCadence", {"I", "IV", "V", "I"}, kMajor, kNatural, 25.6, 15.95 / 26.6},
        InferenceCase{"NaturalMinorCadence",
                      {"i", "iv", "V", "i"},
                      kMinor,
                      kNatural,
                      27.7,
                      (27.7 - 22.55) / 28.7},
        InferenceCase{"MelodicMinorCadence",
                      {"i", "ii", "V", "imM7"},
                      kMinor,
                      kMelodic,
                      28.65,
                      (28.65 - 23.4) / 29.65},
        InferenceCase{
            "TwoFiveOne", {"ii", "V", "I"}, kMajor, kNatural, 21.2, (21.2 - 12.05) / 22.2},
        InferenceCase{
            "AppliedDominant", {"V/V", "V", "I"}, kMajor, kNatural, 15.6, (15.6 - 7.0) / 16.6},
        InferenceCase{
            "MixtureInMinor", {"i", "bVI", "bVII", "i"}, kMinor, kNatural, 16.2, 0.75 / 17.2},
        InferenceCase{"GlyphAccidentals",
                      {"i", "\xE2\x99\xADVI", "\xE2\x99\xADVII", "i"},
                      kMinor,
                      kNatural,
                      16.2,
                      0.75 / 17.2},
        InferenceCase{"LoneTonic", {"I"}, kMajor, kNatural, 7.0, 0.875},
        InferenceCase{"LoneDominant", {"V"}, kMinor, kNatural, 5.8, 0.125},
        InferenceCase{"LoneSubtonic", {"bVII"}, kMinor, kNatural, 1.6, 0.1875},
        InferenceCase{"NoNumeralTieGoesToMajor", {"X"}, kMajor, kNatural, 0.0, 0.0},
        InferenceCase{
            "PerfectCadenceInMinor", {"V", "i"}, kMinor, kNatural, 14.9, (14.9 - 14.05) / 15.9},
        InferenceCase{"EmptyTokenBreaksCadence",
                      {"V", "", "i"},
                      kMinor,
                      kNatural,
                      12.3,
                      (12.3 - 11.45) / 13.3},
        InferenceCase{
            "SeventhDominantCadence", {"V7", "i"}, kMinor, kNatural, 14.9, (14.9 - 14.05) / 15.9}),
    [](auto const& info) { return info.param.name; });

TEST(RomanModeInference, MelodicWinsOnlyWhenStrictlyAhead) {
    // "III+" alone: major 0, natural 0, melodic 4.8 - 0.75.
    RomanModeInference const aug = inferRomanModeDetailed({"III+"});
    // Natural minor and major both score 0 here, so the melodic type is chosen only because its
    // score is strictly higher.
    EXPECT_EQ(aug.mode, Mode::Minor);
    EXPECT_EQ(aug.minorScaleType, MinorScaleType::Melodic);
    EXPECT_NEAR(aug.score, 4.05, 1e-9);
    EXPECT_NEAR(aug.confidence, 4.05 / 5.05, 1e-9);
}

TEST(RomanModeFeatures, SplitsAccidentalsNumeralSuffixAndSlash) {
    auto const f = romanModeTokenFeatures("\xE2\x99\xAF#ivm7b5/V");
    // The multi-byte leading accidental is stored as '#', the same as the ASCII one after it,
    // giving two characters and a count of 2.
    EXPECT_EQ(f.accidentals, "##");
    EXPECT_EQ(f.accidentalCount, 2);
    EXPECT_EQ(f.numeral, "iv");
    EXPECT_EQ(f.suffix, "m7b5");
    EXPECT_EQ(f.slashNumeral, "V");
    EXPECT_FALSE(f.applied);

    auto const applied = romanModeTokenFeatures(
        "vii\xC3\xB8"
        "7/ii");
    EXPECT_EQ(applied.numeral, "vii");
    EXPECT_EQ(applied.suffix,
              "\xC3\xB8"
              "7");
    // applied is set here because the slash part reads as a numeral; the two lines below show an
    // empty or non-numeral slash part leaves it false.
    EXPECT_TRUE(applied.applied);

    EXPECT_FALSE(romanModeTokenFeatures("V/").applied);   // empty slash part
    EXPECT_FALSE(romanModeTokenFeatures("V/X").applied);  // slash part without numeral
    // Mixed flat and sharp are kept in the order written and both counted; they do not cancel.
    EXPECT_EQ(romanModeTokenFeatures("b#V").accidentals, "b#");
    EXPECT_EQ(romanModeTokenFeatures("b#V").accidentalCount, 2);
}

TEST(RomanModeFeatures, NumeralLettersAreTakenAsWritten) {
    struct Case {
        char const* text;
        char const* letters;
    };
    // Letters are taken verbatim even when they form no valid numeral ("VIII") or mix case ("iV").
    // Reading stops at the first character that is neither an accidental nor a numeral letter, so
    // "Xi" gives nothing, and so does a truncated multi-byte sequence.
    for (Case const c : {Case{"VIII", "VIII"}, Case{"iV7", "iV"}, Case{"bbVII", "VII"},
                         Case{"\xE2\x99\xADiii", "iii"}, Case{"Xi", ""}, Case{"", ""},
                         Case{"b", ""}, Case{"\xE2\x99", ""}, Case{"II7/V", "II"}}) {
        EXPECT_EQ(detail::extractRomanNumeralLetters(c.text), c.letters) << c.text;
    }
}

TEST(RomanModeTokenScore, RowsAndSteps) {
    struct Case {
        char const* token;
        std::array<double, 3> expected;
    };
    // Columns are major, natural minor, melodic minor. For example, "V/V" scores 1.2 in all three
    // because an applied token gets the same score under every hypothesis.
    Case const cases[] = {
        {"I", {7.0, 0.0, 0.0}},
        {"Imaj7", {7.0, 0.0, 0.0}},  // step 3 ignores the quality
        {"i", {0.0, 6.5, 6.5}},
        {"imMaj9", {0.0, 6.5, 7.5}},
        {"ii", {4.6, 0.0, 4.8}},
        {"ii7", {4.6, 0.0, 4.8}},  // lower-case numeral: "7" reads as "m7"
        {"ii\xC3\xB8"
         "7",
         {0.0, 4.7, 0.0}},
        {"iio", {0.0, 4.7, 0.0}},
        {"iii", {3.4, 0.0, 0.0}},
        {"III", {0.0, 3.8, 0.0}},
        {"III+", {0.0, 0.0, 4.8}},
        {"IV", {4.2, 0.0, 4.7}},
        {"IVsus4", {4.2, 0.0, 0.0}},
        {"IV7", {0.0, 0.0, 4.7}},
        {"iv", {0.0, 4.3, 0.0}},
        {"iv6", {0.0, 4.3, 0.0}},  // "6" reads as "m6"
        {"V", {4.8, 5.8, 5.7}},
        {"V7", {4.8, 5.8, 5.7}},
        {"Vsus4", {4.8, 0.8, 0.8}},  // the minor V bonus applies even to a zero row
        {"v", {0.0, 2.5, 0.0}},
        {"vi", {3.3, 0.0, 0.0}},
        {"vio", {0.0, 0.0, 4.4}},
        {"VI", {0.0, 3.7, 0.0}},
        {"vii", {0.0, 0.0, 0.0}},  // a plain lower-case vii reads as minor
        {"viio7", {4.3, 0.0, 4.4}},
        {"VII", {0.0, 3.5, 0.0}},
        {"VII7", {0.0, 3.5, 0.0}},
        {"bIII", {0.8, 1.6, 1.6}},
        {"biv", {0.8, 0.25, 0.25}},
        {"#iv", {0.8, 0.25, 0.25}},
        {"bII", {0.25, 0.25, 0.25}},
        {"bbVII", {0.25, 0.25, 0.25}},
        {"bV", {0.25, 1.05, 1.05}},  // accidental V still gets the minor V bonus
        {"V/V", {1.2, 1.2, 1.2}},
        {"vii\xC2\xB0"
         "7/V",
         {0.9, 0.9, 0.9}},
        {"VII/iv", {0.9, 0.9, 0.9}},
        {"IV/V", {4.2, 0.0, 4.7}},  // only V, vii and VII are applied
        {"X", {0.0, 0.0, 0.0}},
        {"VIII", {0.0, 0.0, 0.0}},
        {"", {0.0, 0.0, 0.0}},
        {"\xFF\xE2\x99", {0.0, 0.0, 0.0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.token);
        // Only the three token scores are checked here; transitions are tested separately.
        expectTriple(tokenScores(c.token), c.expected);
    }
}

TEST(RomanModeTransitionScore, CadencesAndPredominants) {
    struct Case {
        char const* first;
        char const* second;
        std::array<double, 3> expected;
    };
    Case const cases[] = {
        {"V", "I", {2.6, 0.0, 0.0}},   {"vii", "I", {2.6, 0.0, 0.0}},
        {"V7", "i", {0.0, 2.6, 2.6}},  {"viio7", "imM7", {0.0, 2.6, 2.6}},
        {"ii", "V", {2.2, 2.0, 2.3}},  {"ii7", "V/V", {2.2, 2.0, 2.3}},
        {"iv", "V7", {0.0, 2.0, 2.0}}, {"V/V", "I", {0.0, 0.0, 0.0}},
        {"VII", "i", {0.0, 0.0, 0.0}}, {"IV", "V", {0.0, 0.0, 0.0}},
        {"bV", "I", {2.6, 0.0, 0.0}},  // accidentals do not matter here
        {"", "I", {0.0, 0.0, 0.0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " -> " + c.second);
        expectTriple(transitionScores(c.first, c.second), c.expected);
    }
}

TEST(RomanModeInference, LongAndHostileInputStaysBounded) {
    // "V" scores 5.8 under natural minor against 4.8 under major, so 20000 copies decide the mode.
    // The two huge tokens then test that overlong accidental or lead-byte runs keep the confidence
    // within [0, 1].
    std::vector<std::string> tokens(20000, "V");
    tokens.push_back(std::string(100000, '\xE2') + "I");
    tokens.push_back(std::string(50000, 'b') + "VII/" + std::string(50000, 'v'));
    RomanModeInference const result = inferRomanModeDetailed(tokens);
    EXPECT_EQ(result.mode, Mode::Minor);
    EXPECT_GE(result.confidence, 0.0);
    EXPECT_LE(result.confidence, 1.0);
}

}  // namespace
}  // namespace tonquill
