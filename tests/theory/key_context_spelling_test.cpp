/*
 * Checks the key-aware spelling helpers, from reading letter tokens out of chord text up to
 * rendering whole chord symbols in a key. Each test runs a table of rows through one free function
 * and streams the row's input on failure, so a broken row names itself. The rows also pin down
 * when a result is empty text or nullopt. That happens for unreadable letters, for a root spelling
 * that is empty or does not start with a note letter, and for degrees or placements outside the
 * scale. One test crosses placement with degree spelling to show that the two functions invert
 * each other.
 */
#include "tonquill/theory/key_context_spelling.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace tonquill {
namespace {

// The preference has three states: nullopt leaves the choice to the function, true asks for flats
// and false asks for sharps. The A minor rows below show that nullopt does not always mean sharps.
constexpr std::optional<bool> kNone = std::nullopt;
constexpr std::optional<bool> kFlats = true;
constexpr std::optional<bool> kSharps = false;

// The written spelling is stored apart from the numeric tonic and is not checked against it. That
// lets rows pair tonic 3 with both "D#" and "Eb", or pass an unreadable spelling to test
// rejection.
RomanAnalysisKey major(int tonic, std::string spelling) {
    return {Key{static_cast<PitchClass>(tonic), Mode::Major, MinorScaleType::Natural}, std::move(spelling)};
}
RomanAnalysisKey naturalMinor(int tonic, std::string spelling) {
    return {Key{static_cast<PitchClass>(tonic), Mode::Minor, MinorScaleType::Natural}, std::move(spelling)};
}

struct TokenCase {
    std::string text;
    std::string expected;
};

TEST(SpellingTokenTest, RootTokenIsTheLetterAndOneRunOfARepeatedSign) {
    std::vector<TokenCase> const cases{
        {"ebm7", "Eb"}, {"F##dim", "F##"}, {"c", "C"},       {"H7", ""},     {"", ""},
        {"C\u266F", "C"}, {"Bb#", "Bb"},   {"bb", "Bb"},     {"Cbbb7", "Cbbb"}, {"C#b", "C#"},
        {" C", ""},       {"7", ""},       {"Gbb/E", "Gbb"}, {"a#m", "A#"},
    };
    for (auto const& c : cases) EXPECT_EQ(extractRootSpellingToken(c.text), c.expected) << c.text;
}

// Only text after the first slash is read, with the same letter-and-run rule. So "C/E/G" gives "E"
// and "/F#" works without a root, while a missing slash, a digit or a space after the slash give
// empty.
TEST(SpellingTokenTest, BassTokenIsReadAfterTheFirstSlash) {
    std::vector<TokenCase> const cases{
        {"C/E", "E"},  {"C7/bb", "Bb"}, {"C/", ""},     {"C", ""},     {"C/9", ""},
        {"C/E/G", "E"}, {"C/eb", "Eb"}, {"/F#", "F#"}, {"C/ E", ""},
    };
    for (auto const& c : cases) EXPECT_EQ(extractSlashBassSpellingToken(c.text), c.expected) << c.text;
}

// Each token must be its letter plus the whole run of 2^20 signs, 1048577 characters, so neither
// reader may cap the run length.
TEST(SpellingTokenTest, LongInputsAreReadInOnePass) {
    std::string text = "C" + std::string(1 << 20, '#') + "/";
    text += "d" + std::string(1 << 20, 'b');
    EXPECT_EQ(extractRootSpellingToken(text).size(), (1u << 20) + 1);
    EXPECT_EQ(extractSlashBassSpellingToken(text).size(), (1u << 20) + 1);
}

struct LetterCase {
    int pc;
    std::string letter;
    std::string expected;
};

// The sign count is the pitch class minus the letter's own pitch class, folded into twelve
// semitones. For example, 1 on "D" is 1 - 2 = -1, one flat, and 1 on "B" is 1 - 11 = -10, folded
// to +2, giving "B##". At the tritone the raw direction is kept: 5 on "B" gives six flats and 11
// on "F" gives six sharps.
TEST(SpellPitchClassOnLetterTest, WritesAsManySignsAsTheFoldedDistance) {
    std::vector<LetterCase> const cases{
        {1, "D", "Db"},        {1, "B", "B##"}, {5, "B", "Bbbbbbb"}, {11, "F", "F######"},
        {1, "", ""},           {0, "x", ""},    {0, "c", "C"},       {3, "Eb", "Eb"},
        {3, "E#", "Eb"},  // accidentals of the letter text are ignored
        {0, "B", "B#"},        {11, "C", "Cb"}, {4, "F", "Fb"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(spellPitchClassOnLetter(static_cast<PitchClass>(c.pc), c.letter), c.expected)
            << c.pc << " on " << c.letter;
    }
}

struct PlaceCase {
    RomanAnalysisKey key;
    int pc;
    std::optional<bool> preferFlats;
    std::optional<DegreePlacement> expected;
};

// Scale tones keep alteration zero whatever the preference, so pc 4 with flats stays degree 2. In
// C major, chromatic pc 1 is raised degree 0 with no preference or with sharps, and lowered degree
// 1 with flats. In A natural minor, pc 8 with no preference is lowered degree 0. Placement needs a
// readable root spelling even though the tonic is numeric.
TEST(PlacePitchClassInKeyTest, ScaleTonesFirstThenNearestDegreeByPreference) {
    std::vector<PlaceCase> const cases{
        {major(0, "C"), 1, kNone, DegreePlacement{0, 1}},
        {major(0, "C"), 1, kSharps, DegreePlacement{0, 1}},
        {major(0, "C"), 1, kFlats, DegreePlacement{1, -1}},
        {major(0, "C"), 4, kFlats, DegreePlacement{2, 0}},
        {major(0, "c"), 6, kNone, DegreePlacement{3, 1}},
        {naturalMinor(9, "A"), 8, kNone, DegreePlacement{0, -1}},
        {naturalMinor(9, "A"), 8, kSharps, DegreePlacement{6, 1}},
        {naturalMinor(9, "A"), 8, kFlats, DegreePlacement{0, -1}},
        {major(0, ""), 0, kNone, std::nullopt},
        {major(0, "H"), 0, kNone, std::nullopt},
        {major(0, "#C"), 0, kNone, std::nullopt},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(placePitchClassInKey(c.key, static_cast<PitchClass>(c.pc), c.preferFlats), c.expected)
            << "spelling " << c.key.rootSpelling << " pc " << c.pc;
    }
}

// The loop covers 1728 placements, and each must exist, shift at most one semitone and spell back
// to its pc. The spelling is "C" whatever the tonic, so the round trip holds only if the signs
// follow the tonic's pitch rather than the written letter.
TEST(PlacePitchClassInKeyTest, PlacedNotesSpellBackToTheirPitchClass) {
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (auto mode : {Mode::Major, Mode::Minor}) {
            for (auto type : {MinorScaleType::Natural, MinorScaleType::Melodic}) {
                RomanAnalysisKey const key{Key{static_cast<PitchClass>(tonic), mode, type}, "C"};
                for (auto pref : {kNone, kFlats, kSharps}) {
                    for (int pc = 0; pc < 12; ++pc) {
                        auto placement = placePitchClassInKey(key, static_cast<PitchClass>(pc), pref);
                        ASSERT_TRUE(placement.has_value());
                        EXPECT_LE(std::abs(placement->alteration), 1);
                        auto name = spellDegreeNoteName(key, placement->degree, placement->alteration);
                        ASSERT_TRUE(name.has_value());
                        EXPECT_EQ(parsePitchClass(*name), pc) << *name;
                    }
                }
            }
        }
    }
}

struct DegreeNameCase {
    RomanAnalysisKey key;
    int degree;
    int alteration;
    std::optional<std::string> expected;
};

// The letter is the written root letter advanced by the degree, and the signs make up the pitch.
// In tonic 3 major, degree 2 from "D#" is letter F sounding pc 7, hence "F##", while from "Eb" it
// is plain "G". For the extremes, INT_MAX mod 12 is 7, which gives five flats, and INT_MIN folds
// to 4, which gives four sharps.
TEST(SpellDegreeNoteNameTest, CountsLettersFromTheSpelledRoot) {
    std::vector<DegreeNameCase> const cases{
        {major(3, "D#"), 2, 0, "F##"},
        {major(3, "Eb"), 2, 0, "G"},
        {major(3, "D#"), 0, 0, "D#"},
        {major(3, "d"), 0, 0, "D#"},
        {major(3, "D#"), 6, 0, "C##"},
        {major(3, "D#"), 7, 0, std::nullopt},
        {major(3, "D#"), -1, 0, std::nullopt},
        {major(3, ""), 0, 0, std::nullopt},
        {major(0, "C"), 6, -1, "Bb"},
        {major(0, "C"), 0, 7, "Cbbbbb"},
        // Any alteration is taken modulo 12, so extreme values cannot overflow.
        {major(0, "C"), 0, INT_MAX, "Cbbbbb"},
        {major(0, "C"), 0, INT_MIN, "C####"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(spellDegreeNoteName(c.key, c.degree, c.alteration), c.expected)
            << c.key.rootSpelling << " degree " << c.degree << " alteration " << c.alteration;
    }
}

struct SymbolCase {
    RomanAnalysisKey key;
    int root;
    std::string quality;
    std::optional<PitchClass> bass;
    std::optional<bool> preferFlats;
    std::optional<FunctionalDegreePlacement> placement;
    std::optional<std::string> expected;
};

// Without a placement, the root is placed by pitch class and preference, and its letter comes from
// the key's spelling: root 8 is "Ab" under "Eb" but "G#" under "D#". The rows read a placement as
// root degree, bass degree and a flag that the bass degree is set. A bass without the flag, a flag
// without a bass, or any degree outside 0 to 6 gives nullopt.
TEST(SpellChordSymbolInKeyTest, SpellsRootAndBassOnTheirDegrees) {
    std::vector<SymbolCase> const cases{
        {major(0, "C"), 2, "m7", {}, kNone, {}, "Dm7"},
        {major(0, "C"), 2, "m7", 0, kNone, {}, "Dm7/C"},
        {major(3, "Eb"), 8, "maj", {}, kNone, {}, "Abmaj"},
        {major(3, "D#"), 8, "maj", {}, kNone, {}, "G#maj"},
        {major(0, "C"), 1, "7", 8, kFlats, {}, "Db7/Ab"},
        {major(0, "C"), 1, "7", 8, kNone, {}, "C#7/G#"},
        {major(0, "C"), 0, "", {}, kNone, {}, "C"},  // the quality goes in unchanged
        {major(0, ""), 0, "maj", {}, kNone, {}, std::nullopt},
        // A fixed placement decides the letters.
        {major(0, "C"), 1, "m7", {}, kFlats, FunctionalDegreePlacement{0, 0, false}, "C#m7"},
        {major(0, "C"), 0, "maj", {}, kNone, FunctionalDegreePlacement{6, 0, false}, "B#maj"},
        {major(0, "C"), 0, "maj", 4, kNone, FunctionalDegreePlacement{0, 2, true}, "Cmaj/E"},
        {major(0, "C"), 0, "maj", 4, kNone, FunctionalDegreePlacement{0, 3, true}, "Cmaj/Fb"},
        {major(0, "C"), 1, "m7", 4, kNone, FunctionalDegreePlacement{0, 0, false}, std::nullopt},
        {major(0, "C"), 1, "m7", {}, kNone, FunctionalDegreePlacement{0, 2, true}, std::nullopt},
        {major(0, "C"), 0, "maj", {}, kNone, FunctionalDegreePlacement{7, 0, false}, std::nullopt},
        {major(0, "C"), 0, "maj", {}, kNone, FunctionalDegreePlacement{-1, 0, false}, std::nullopt},
        {major(0, "C"), 0, "maj", 4, kNone, FunctionalDegreePlacement{0, 7, true}, std::nullopt},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(spellChordSymbolInKey(c.key, static_cast<PitchClass>(c.root), c.quality, c.bass, c.preferFlats,
                                        c.placement),
                  c.expected)
            << c.key.rootSpelling << " root " << c.root << " " << c.quality;
    }
}

// Only exactly empty text is replaced, so a single space passes through as a quality.
TEST(QualityOrMajTest, OnlyTheEmptyTextBecomesMaj) {
    EXPECT_EQ(qualityOrMaj(""), "maj");
    EXPECT_EQ(qualityOrMaj("m7"), "m7");
    EXPECT_EQ(qualityOrMaj(" "), " ");
}

struct DerivedCase {
    RomanAnalysisKey key;
    ChordLike chord;
    bool simplify;
    std::optional<bool> preferFlats;
    std::optional<DerivedChordSpelling> expected;
};

// With simplify set, the display form respells remote names such as "Cb" as "B" and "F##" as "G",
// while single signs like "A#" stay. Unlike spellChordSymbolInKey, an empty quality renders as
// "maj", and an unusable root spelling fails the whole result.
TEST(RenderDerivedChordForKeyTest, SpelledAndDisplayForms) {
    std::vector<DerivedCase> const cases{
        {major(6, "Gb"), {11, "maj7", {}}, true, kNone, DerivedChordSpelling{"Cbmaj7", "Bmaj7"}},
        {major(6, "Gb"), {11, "maj7", {}}, false, kNone, DerivedChordSpelling{"Cbmaj7", "Cbmaj7"}},
        {major(6, "Gb"), {1, "m", 11}, true, kNone, DerivedChordSpelling{"Dbm/Cb", "Dbm/B"}},
        {major(3, "D#"), {7, "m", {}}, true, kNone, DerivedChordSpelling{"F##m", "Gm"}},
        {major(3, "D#"), {7, "m", {}}, false, kNone, DerivedChordSpelling{"F##m", "F##m"}},
        {major(0, "C"), {0, "", {}}, true, kNone, DerivedChordSpelling{"Cmaj", "Cmaj"}},
        {major(0, "C"), {0, "", 4}, false, kNone, DerivedChordSpelling{"Cmaj/E", "Cmaj/E"}},
        {major(0, "C"), {10, "7", {}}, true, kSharps, DerivedChordSpelling{"A#7", "A#7"}},
        {major(0, "C"), {10, "7", {}}, true, kFlats, DerivedChordSpelling{"Bb7", "Bb7"}},
        {major(0, ""), {0, "maj", {}}, true, kNone, std::nullopt},
        {major(0, "Z"), {0, "maj", {}}, false, kNone, std::nullopt},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(renderDerivedChordForKey(c.chord, c.key, c.simplify, c.preferFlats, std::nullopt), c.expected)
            << c.key.rootSpelling << " root " << int(c.chord.root) << " " << c.chord.quality;
    }
}

// The placement shapes only the spelled symbol. Degree 6 with bass degree 3 gives "B#maj/Fb",
// while the display form still reads the sounding "Cmaj/E". A placement whose flag is false while
// the chord has a bass rejects the whole rendering.
TEST(RenderDerivedChordForKeyTest, PlacementIsPassedThrough) {
    auto const result = renderDerivedChordForKey({0, "maj", 4}, major(0, "C"), true, kNone,
                                                 FunctionalDegreePlacement{6, 3, true});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->spelledSymbol, "B#maj/Fb");
    EXPECT_EQ(result->displaySymbol, "Cmaj/E");
    EXPECT_FALSE(renderDerivedChordForKey({0, "maj", 4}, major(0, "C"), true, kNone,
                                          FunctionalDegreePlacement{0, 0, false})
                     .has_value());
}

// Pc 5 in F# major is the scale's seventh degree, so it stays "E#" unless simplified to "F". Pc 11
// in Gb major is the fourth degree, "Cb". Outside the scale the preference decides between "Db"
// and "C#".
TEST(RenderDerivedNoteNameForKeyTest, PlacesAndOptionallySimplifies) {
    EXPECT_EQ(renderDerivedNoteNameForKey(5, major(6, "F#"), false, kNone), "E#");
    EXPECT_EQ(renderDerivedNoteNameForKey(5, major(6, "F#"), true, kNone), "F");
    EXPECT_EQ(renderDerivedNoteNameForKey(11, major(6, "Gb"), false, kNone), "Cb");
    EXPECT_EQ(renderDerivedNoteNameForKey(1, major(0, "C"), false, kFlats), "Db");
    EXPECT_EQ(renderDerivedNoteNameForKey(1, major(0, "C"), false, kNone), "C#");
    EXPECT_EQ(renderDerivedNoteNameForKey(0, major(0, ""), false, kNone), std::nullopt);
    EXPECT_EQ(renderDerivedNoteNameForKey(0, major(0, "1"), true, kNone), std::nullopt);
}

}  // namespace
}  // namespace tonquill
