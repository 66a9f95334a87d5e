/*
 * Tests for rendering chord symbols as Roman numerals against a key whose written root spelling
 * decides the letter names. The degree comes from the letter distance between the chord's written
 * root and the key's spelled tonic. The accidental is the pitch offset from that degree's scale
 * tone, folded into the neighbouring degree when it lands exactly on a scale tone.
 * deriveRomanNumeralForSymbol throws on failure. deriveRomanNumeralForChord and buildRomanNumeral
 * report failure as an empty optional. The lower-level romanDegreeOfSpelledRoot and
 * romanQualitySuffix are checked on their own.
 */
#include "tonquill/theory/roman_rendering.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonquill {
namespace {

// Builds an analysis key from a tonic pitch class and the written spelling of that tonic. Tests
// that vary only the spelling show that it, not the pitch class, chooses the letters.
RomanAnalysisKey major(int tonic, std::string spelling) {
    return {Key{static_cast<PitchClass>(tonic), Mode::Major, MinorScaleType::Natural}, std::move(spelling)};
}
RomanAnalysisKey naturalMinor(int tonic, std::string spelling) {
    return {Key{static_cast<PitchClass>(tonic), Mode::Minor, MinorScaleType::Natural}, std::move(spelling)};
}

struct RomanCase {
    std::string symbol;
    RomanAnalysisKey key;
    std::string expected;
};

class DeriveRomanNumeralTest : public ::testing::Test {
protected:
    // Streams the symbol and the key's spelling with each mismatch, so a failing row can be found
    // in the table.
    static void expectAll(std::vector<RomanCase> const& cases) {
        for (auto const& c : cases) {
            EXPECT_EQ(deriveRomanNumeralForSymbol(c.symbol, c.key), c.expected)
                << c.symbol << " in " << c.key.rootSpelling;
        }
    }
    // Shared key: C major spelled "C". Most rows read against it.
    RomanAnalysisKey const c = major(0, "C");
};

// Numeral case follows the quality: lower case for minor and diminished, upper for major and
// augmented. Symbols spelled differently for the same quality give one numeral ("Bm7b5" and the
// slashed-o form). A lower-case root letter and surrounding spaces are accepted.
TEST_F(DeriveRomanNumeralTest, DegreesAndQualities) {
    expectAll({
        {"C", c, "I"},
        {"Dm", c, "ii"},
        {"Dm7", c, "iim7"},
        {"G7", c, "V7"},
        {"Cmaj7", c, "Imaj7"},
        {"E", c, "III"},
        {"Bm7b5", c, "vii\u00F8"},
        {"B\u00F87", c, "vii\u00F8"},
        {"Bdim7", c, "vii\u00B07"},
        {"Cdim", c, "i\u00B0"},
        {"Caug", c, "I+"},
        {"C+", c, "I+"},
        {"Cm9b5", c, "i\u00F89"},
        {"Gsus4", c, "Vsus4"},
        {"dm7", c, "iim7"},
        {"  Am  ", c, "vi"},
    });
}

// Db: the letter D is degree II, and pitch 1 lies one semitone below D's pitch 2, so II takes one
// flat. Fb: the letter F is IV, and pitch 4 lies one below F's 5, so IV takes one flat.
TEST_F(DeriveRomanNumeralTest, AccidentalsComeFromTheWrittenLetter) {
    expectAll({
        {"C#", c, "\u266FI"},
        {"Db", c, "\u266DII"},
        {"Bb7", c, "\u266DVII7"},
        {"Fb", c, "\u266DIV"},
        {"E#", c, "\u266FIII"},
        {"B#", c, "\u266FVII"},
        {"Gbb", c, "IV"},  // two semitones off its letter: read as the plain scale degree
        {"Cbb", c, "\u266D\u266DI"},  // pitch class 10 is no scale tone
        {"Ebm", c, "\u266Diii"},
    });
}

// The bass is written as a note name on its own letter and upper-cased ("b" becomes "B"). The
// slash is dropped whenever the bass pitch class equals the root's: C/C, and B# (pitch 0) under C.
TEST_F(DeriveRomanNumeralTest, SlashBassIsANoteNameOnTheWrittenLetter) {
    expectAll({
        {"C/E", c, "I/E"},
        {"C/Fb", c, "I/Fb"},
        {"C/C", c, "I"},
        {"G7/b", c, "V7/B"},
        {"Dm7/C", c, "iim7/C"},
        {"C/B#", c, "I"},  // the bass is the root's pitch class
    });
}

// G in a key of tonic 3: spelled Eb, E to G is two letters, so III, and pitch 7 is the scale tone.
// Spelled D#, D to G is three letters, so IV, and G# (pitch 8) is the scale tone, so G gets a
// flat.
TEST_F(DeriveRomanNumeralTest, TheKeysSpelledRootChoosesTheLetters) {
    expectAll({
        {"G", major(3, "Eb"), "III"},
        {"G", major(3, "D#"), "\u266DIV"},
        {"G", major(3, "eb"), "III"},
        {"G", naturalMinor(9, "A"), "VII"},
        {"G#", naturalMinor(9, "A"), "\u266FVII"},
        {"E7", naturalMinor(9, "A"), "V7"},
        {"Am", naturalMinor(9, "A"), "i"},
        {"Bdim", naturalMinor(9, "A"), "ii\u00B0"},
    });
}

// Every failure, whether in the chord symbol or the key spelling, must surface as
// std::runtime_error with exactly this text. Another exception type escapes the catch and fails
// the test.
TEST_F(DeriveRomanNumeralTest, ThrowsTheOneMessageWhenNothingCanBeDerived) {
    std::vector<std::pair<std::string, RomanAnalysisKey>> const failures{
        {"Hm", c}, {"", c}, {"C/", c}, {"C/H", c}, {"|", c},
        {"C", major(0, "")}, {"C", major(0, "X")}, {"C", major(0, "\xff")},
    };
    for (auto const& [symbol, key] : failures) {
        try {
            (void)deriveRomanNumeralForSymbol(symbol, key);
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no exception for " << symbol << " in " << key.rootSpelling;
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "Could not derive Roman numeral from chord symbol and key");
        }
    }
}

// This overload reads the root and bass tokens from the chord's text rather than its parsed pitch
// classes. Editing the text therefore makes placement fail while the chord's fields stay valid.
TEST(DeriveRomanNumeralForChordTest, ReportsFailureAsEmptyOptional) {
    auto const key = major(0, "C");
    auto chord = Chord::parse("G7/B");
    ASSERT_TRUE(chord.has_value());
    EXPECT_EQ(deriveRomanNumeralForChord(*chord, key), "V7/B");

    // A chord whose text holds no root token cannot be placed.
    Chord unnamed = *chord;
    unnamed.text = "7";
    EXPECT_EQ(deriveRomanNumeralForChord(unnamed, key), std::nullopt);

    // A slash chord whose text lost its bass token.
    Chord noBassToken = *chord;
    // The parsed bass is still set, but the text no longer carries a bass token to spell it.
    noBassToken.text = "G7";
    EXPECT_EQ(deriveRomanNumeralForChord(noBassToken, key), std::nullopt);
    // An empty key spelling gives an empty optional here, where the symbol overload throws.
    EXPECT_EQ(deriveRomanNumeralForChord(*chord, major(0, "")), std::nullopt);
}

// The tokens alone decide the letters. With root token "B#" the C chord reads as a raised VII.
// Bass token "d" must reach the chord's bass pitch 4, two semitones above D, so it is spelled with
// two sharps.
TEST(BuildRomanNumeralTest, TokensDecideDegreeAndBassLetter) {
    auto const key = major(0, "C");
    auto chord = Chord::parse("C/E");
    ASSERT_TRUE(chord.has_value());
    EXPECT_EQ(buildRomanNumeral(*chord, key, "C", "E"), "I/E");
    EXPECT_EQ(buildRomanNumeral(*chord, key, "B#", "Fb"), "\u266FVII/Fb");
    EXPECT_EQ(buildRomanNumeral(*chord, key, "C", "d"), "I/D##");
    // An empty or non-letter token on either side gives no numeral.
    EXPECT_EQ(buildRomanNumeral(*chord, key, "C", ""), std::nullopt);
    EXPECT_EQ(buildRomanNumeral(*chord, key, "C", "9"), std::nullopt);
    EXPECT_EQ(buildRomanNumeral(*chord, key, "", "E"), std::nullopt);
}

struct DegreeCase {
    std::string symbol;
    std::string token;
    RomanAnalysisKey key;
    // Empty when no placement can be made. Otherwise the scale degree (0-based) and its signed
    // alteration.
    std::optional<DegreePlacement> expected;
};

// Gbb: the letter G is degree 4 with an alteration of -2, and pitch 5 is the scale tone of degree
// 3, so it folds to {3, 0}. Cbb: pitch 10 is no scale tone, so it stays {0, -2}.
TEST(RomanDegreeOfSpelledRootTest, LetterDistanceWithFoldedAlteration) {
    std::vector<DegreeCase> const cases{
        {"C#", "C#", major(0, "C"), DegreePlacement{0, 1}},
        {"Db", "Db", major(0, "C"), DegreePlacement{1, -1}},
        {"Gbb", "Gbb", major(0, "C"), DegreePlacement{3, 0}},
        {"Cbb", "Cbb", major(0, "C"), DegreePlacement{0, -2}},
        {"C", "c", major(0, "c"), DegreePlacement{0, 0}},
        {"C", "", major(0, "C"), std::nullopt},
        {"C", "H", major(0, "C"), std::nullopt},
        {"C", "C", major(0, ""), std::nullopt},
        {"C", "C", major(0, "x"), std::nullopt},
        {"G", "G", major(3, "D#"), DegreePlacement{3, -1}},
    };
    for (auto const& c : cases) {
        auto chord = Chord::parse(c.symbol);
        ASSERT_TRUE(chord.has_value()) << c.symbol;
        EXPECT_EQ(romanDegreeOfSpelledRoot(*chord, c.key, c.token), c.expected) << c.symbol << " " << c.token;
    }
}

// An empty, minor or major triad yields no suffix, because the numeral's case carries that
// quality. A half-diminished or diminished head is replaced by its sign, and any extension after
// it is kept ("m9b5" keeps "9"). "aug" and "+" both give "+". Every other quality is passed
// through unchanged.
TEST(RomanQualitySuffixTest, FirstMatchingRuleDecides) {
    std::vector<std::pair<std::string, std::string>> const cases{
        {"", ""},
        {"m", ""},
        {"maj", ""},
        {"m7b5", "\u00F8"},
        {"\u00F87", "\u00F8"},
        {"\u00F8", "\u00F8"},
        {"dim", "\u00B0"},
        {"m9b5", "\u00F89"},
        {"dim7", "\u00B07"},
        {"dimb9", "\u00B0b9"},
        {"+", "+"},
        {"aug", "+"},
        {"aug7", "+7"},
        {"7", "7"},
        {"m7", "m7"},
        {"maj7", "maj7"},
        {"sus4", "sus4"},
        {"7#5", "7#5"},
    };
    for (auto const& [symbol, expected] : cases) EXPECT_EQ(romanQualitySuffix(symbol), expected) << symbol;
}

}  // namespace
}  // namespace tonquill
