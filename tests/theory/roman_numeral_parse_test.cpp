/*
 * Tests the Roman-numeral chord parser against fixed keys. A token is read as optional
 * accidentals, a numeral, an optional quality suffix and an optional slash bass. It becomes a root
 * pitch class, a quality string and an optional bass pitch class, all relative to the key's tonic.
 * The detailed and light entry points must agree on every readable token and must both reject the
 * unreadable ones in every key. Further tests pin the numeral head reader, the wrapping of degrees
 * to pitch classes, the key-independent parsability check, the flat or sharp spelling preference,
 * and the minorising of suffixes.
 */
#include "tonquill/theory/roman_numeral_parse.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tonquill {
namespace {

// The first field is the tonic pitch class; in A natural minor, "vi" gives 9 + 8 = 17, which wraps
// to 5 as the cases below expect.
Key const kCMajor{0, Mode::Major, MinorScaleType::Natural};
Key const kANatural{9, Mode::Minor, MinorScaleType::Natural};
Key const kAMelodic{9, Mode::Minor, MinorScaleType::Melodic};

struct ParseCase {
    std::string token;
    Key key;
    int root;
    std::string quality;
    std::optional<int> bass;
};

TEST(ParseExtendedRomanTest, ReadsTokensIntoChords) {
    std::vector<ParseCase> const cases{
        {"I", kCMajor, 0, "", {}},
        {"V7", kCMajor, 7, "7", {}},
        {"ii", kCMajor, 2, "m", {}},
        {"ii7", kCMajor, 2, "m7", {}},
        {"vi9", kCMajor, 9, "m9", {}},
        {"iv6", kCMajor, 5, "m6", {}},
        {"iii11", kCMajor, 4, "m11", {}},
        {"ii69", kCMajor, 2, "m69", {}},
        {"vadd9", kCMajor, 7, "madd9", {}},
        {"imaj7", kCMajor, 0, "maj7", {}},
        {"iisus4", kCMajor, 2, "sus4", {}},
        {"Im7", kCMajor, 0, "m7", {}},
        {"bVII", kCMajor, 10, "", {}},
        {"\xE2\x99\xAD" "VI", kCMajor, 8, "", {}},
        {"b\xE2\x99\xAD" "VII", kCMajor, 9, "", {}},
        {"#bV", kCMajor, 7, "", {}},
        {"#iv\xC2\xB0" "7", kCMajor, 6, "dim7", {}},
        {"vii\xC2\xB0", kCMajor, 11, "dim", {}},
        {"VII\xC2\xB0", kCMajor, 11, "dim", {}},
        {"vii\xC3\xB8" "7", kCMajor, 11, "m7b5", {}},
        {"ii\xC3\xB8", kCMajor, 2, "m7b5", {}},
        {"vii\xC3\xB8" "7b9", kCMajor, 11, "m7b5b9", {}},
        {"III+7", kCMajor, 4, "aug7", {}},
        {"III+", kCMajor, 4, "aug", {}},
        {"viio7", kCMajor, 11, "o7", {}},
        {"I/V", kCMajor, 0, "", 7},
        {"V7/IV", kCMajor, 7, "7", 5},
        {"V/V", kCMajor, 7, "", {}},
        {"I/", kCMajor, 0, "", {}},
        {"I/bVII", kCMajor, 0, "", 10},
        {"I/iii", kCMajor, 0, "", 4},
        {"vi", kANatural, 5, "m", {}},
        {"vi", kAMelodic, 6, "m", {}},
        {"VII", kANatural, 7, "", {}},
        {"bVII", kAMelodic, 7, "", {}},
        {"bVII", kANatural, 6, "", {}},
        {"#############I", kCMajor, 1, "", {}},  // 13 sharps wrap once
        {"bbbbbbbbbbbbbI", kCMajor, 11, "", {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.token);
        // The key here decides the scale behind each degree; for example, "vi" gives 5 in natural
        // minor and 6 in melodic minor.
        auto const parsed = parseExtendedRomanDetailed(c.token, c.key);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->chord.root, c.root);
        EXPECT_EQ(parsed->chord.quality, c.quality);
        EXPECT_EQ(parsed->chord.bass, c.bass);
        // A successful parse leaves detail empty for every case here.
        EXPECT_EQ(parsed->detail, "");

        // The light form must give the same root, quality and bass as the detailed one.
        auto const light = parseExtendedRoman(c.token, c.key);
        ASSERT_TRUE(light.has_value());
        EXPECT_EQ(light->root, parsed->chord.root);
        EXPECT_EQ(light->quality, parsed->chord.quality);
        EXPECT_EQ(light->bass, parsed->chord.bass);
    }
}

TEST(ParseExtendedRomanTest, RejectsUnreadableTokensInEveryKey) {
    std::vector<std::string> const tokens{
        "", "IIII", "VIII", "iV", "Iv", "b", "#", "/V", "Ix", "X", "viiø11", "vii\xC3\xB8" "11",
        "vii\xC2\xB0" "9", "I/3", "I/V7", "I/ V", " I", "\tV7", "Vfoo", "iii\xC3\xB8" "x",
        "\xE2\x99", "I\xC2", "I/\xE2\x99\xAD", "B", "Bvii",
    };
    // Tonic 6 adds a key that is neither C nor A, so rejection cannot hinge on one tonic.
    for (Key const& key : {kCMajor, kANatural, kAMelodic, Key{6, Mode::Minor, MinorScaleType::Natural}}) {
        for (auto const& token : tokens) {
            EXPECT_FALSE(parseExtendedRomanDetailed(token, key).has_value()) << token;
            EXPECT_FALSE(parseExtendedRoman(token, key).has_value()) << token;
        }
    }
}

TEST(ParseExtendedRomanTest, ParsabilityDoesNotDependOnKey) {
    for (char const* token : {"V7", "I/V", "viio7", "bVII", "#iv\xC2\xB0" "7"}) {
        // These results take no key at all, so a token readable in one key is readable in all.
        EXPECT_TRUE(isRomanChordParsable(token)) << token;
    }
    for (char const* token : {"vii\xC2\xB0" "9", "V7/3", "", "IIII"}) {
        EXPECT_FALSE(isRomanChordParsable(token)) << token;
    }
}

TEST(RomanTokenSpellingPreferenceTest, AccidentalsDecide) {
    struct Case {
        std::string token;
        std::optional<bool> preferFlats;
    };
    std::vector<Case> const cases{
        {"bVII", true},
        {"\xE2\x99\xAD" "VI", true},
        {"#iv\xC2\xB0" "7", false},
        {"\xE2\x99\xAF" "IV", false},
        {"V", std::nullopt},
        {"", std::nullopt},
        {"V/bVII", true},
        {"V/#iv", false},
        {"bVII/#iv", true},
        {"#bV", std::nullopt},
        {"X/bII", true},
        {"bII7sus4", true},
        {"V/bVIIjunk", true},  // the bass need not be read completely here
        {"V/b", std::nullopt},
        {"b/#I", false},        // unreadable head, sharp bass
        {"bX", std::nullopt},
    };
    for (auto const& c : cases) {
        // Flats give true and sharps give false. The head's accidentals take precedence over the
        // bass's ("bVII/#iv" is true), and mixed head accidentals with no bass give nullopt
        // ("#bV"). An unreadable head still lets the bass decide ("b/#I" is false).
        EXPECT_EQ(romanTokenSpellingPreference(c.token), c.preferFlats) << c.token;
    }
}

TEST(RomanNumeralHeadTest, ReadsAccidentalsAndNumeralOnly) {
    auto const head = detail::parseRomanNumeralToken("b\xE2\x99\xAD" "vii7");
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->degree, 7);
    EXPECT_FALSE(head->upperCase);
    EXPECT_EQ(head->accidental, -2);
    // length counts bytes: 1 for 'b', 3 for the multi-byte flat and 3 for "vii", giving 7; the "7"
    // suffix is not included.
    EXPECT_EQ(head->length, 7u);

    auto const upper = detail::parseRomanNumeralToken("IV+");
    ASSERT_TRUE(upper.has_value());
    EXPECT_TRUE(upper->upperCase);
    EXPECT_EQ(upper->length, 2u);
    // A numeral must be a full valid one; the reader does not fall back to the valid prefix "VII".
    EXPECT_FALSE(detail::parseRomanNumeralToken("VIII").has_value());  // no partial match
}

TEST(RomanNumeralHeadTest, DegreePitchClassWrapsAccidentals) {
    // The result wraps into 0..11: C major degree 1 with -13 gives -13 mod 12, which is 11.
    EXPECT_EQ(detail::romanDegreePitchClass(kCMajor, 1, -13), 11);
    EXPECT_EQ(detail::romanDegreePitchClass(kCMajor, 1, 13), 1);
    EXPECT_EQ(detail::romanDegreePitchClass(kCMajor, 7, -1), 10);
    EXPECT_EQ(detail::romanDegreePitchClass(kAMelodic, 7, 0), 8);
    EXPECT_EQ(detail::romanDegreePitchClass(kANatural, 0, 3), 9);
    // Degrees 0 and 8 lie outside 1..7, and both give the tonic 9 here, whatever the accidental.
    EXPECT_EQ(detail::romanDegreePitchClass(kANatural, 8, 0), 9);
    // The extreme accidental must not overflow: -2147483648 mod 12 is 4, and degree 5 (pitch class
    // 7) plus 4 gives 11.
    EXPECT_EQ(detail::romanDegreePitchClass(kCMajor, 5, std::numeric_limits<std::int32_t>::min()), 11);
}

TEST(MinorizeRomanSuffixTest, KeepsNamedQualitiesAndMinorizesNumbers) {
    struct Case {
        std::string suffix;
        std::string expected;
    };
    std::vector<Case> const cases{
        {"", "m"},          {"m", "m"},         {"-", "-"},          {"-7", "-7"},
        {"min7", "min7"},   {"maj7", "maj7"},   {"M7", "M7"},        {"dim7", "dim7"},
        {"o7", "o7"},       {"\xC3\xB8" "7", "\xC3\xB8" "7"},       {"aug", "aug"},
        {"+7", "+7"},       {"sus4", "sus4"},   {"6", "m6"},         {"69", "m69"},
        {"add9", "madd9"},  {"7", "m7"},        {"9", "m9"},         {"11", "m11"},
        {"13", "m13"},      {"11add13", "m11add13"},                 {"7b5", "m7"},
        {"add11", "add11"}, {"x", "x"},
    };
    for (auto const& c : cases) {
        // Bare numbers, an empty suffix and "add9" gain a leading "m", while named qualities and
        // unrecognised text come back unchanged.
        EXPECT_EQ(detail::minorizeRomanSuffix(c.suffix), c.expected) << c.suffix;
    }
}

}  // namespace
}  // namespace tonquill
