/*
 * Tests the rule-based suggestion generators: secondary dominants, tritone substitutions, modal
 * interchange, diminished approach chords and chromatic mediants. Each generator gets a
 * SuggestionContext made by contextIn from a tonic pitch class, mode, key name, previous chords
 * and an optional next chord. The tests pin the order of the suggestions, their labels, their
 * relationKind codes and their target fields. Helpers for diatonic checks, roman display text and
 * letter spelling of roots are tested too. Pitch classes count semitones from C, so 0 is C, 4 is E
 * and 9 is A.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"
#include "tonquill/generation/suggestions/building.hpp"
#include "tonquill/generation/suggestions/generators.hpp"

namespace tonquill {
namespace {

using test::chordOf;
using test::contextIn;
using test::symbolsOf;

// The roots in order of first appearance.
std::vector<int> rootOrder(std::vector<ChordSuggestion> const& list) {
    // Collapses the many quality variants of each root into one entry, so tests can check the
    // order in which a generator visits its roots.
    std::vector<int> roots;
    for (auto const& s : list) {
        if (std::find(roots.begin(), roots.end(), s.chord.root) == roots.end()) roots.push_back(s.chord.root);
    }
    return roots;
}

bool hasSymbol(std::vector<ChordSuggestion> const& list, std::string const& symbol) {
    auto const symbols = symbolsOf(list);
    return std::find(symbols.begin(), symbols.end(), symbol) != symbols.end();
}

TEST(SuggestionCategory, Ids) {
    EXPECT_EQ(categoryId(SuggestionCategory::Smart), "smart");
    EXPECT_EQ(categoryId(SuggestionCategory::ChromaticMediant), "chromatic_mediant");
    // Casting 7 gives a category with no id of its own, which maps to "unknown".
    EXPECT_EQ(categoryId(static_cast<SuggestionCategory>(7)), "unknown");
}

TEST(SecondaryDominants, NextChordFirstThenDiatonicTargets) {
    auto const list = generateSecondaryDominants(contextIn(0, Mode::Major, "C", {}, "Am"));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().chord.text, "E7");
    // The label names the target by its degree in C major, vi, not by its letter.
    EXPECT_EQ(list.front().label, "V of vi");
    EXPECT_EQ(list.front().targetRoot, 9);
    EXPECT_EQ(list.front().relationKind, 1);
    // E (next chord Am), then degrees 2-5 (A, B, C, D); degree 6 repeats E, degree 7 is diminished.
    EXPECT_EQ(rootOrder(list), (std::vector<int>{4, 9, 11, 0, 2}));
    auto const onE = std::count_if(list.begin(), list.end(), [](auto const& s) { return s.chord.root == 4; });
    EXPECT_EQ(onE, 18);  // every dominant quality resolves
}

TEST(SecondaryDominants, TonicTargetAddsNothingAndSharedRootsComeOnce) {
    auto const onTonic = generateSecondaryDominants(contextIn(0, Mode::Major, "C", {}, "C"));
    // With next chord C the tonic gets no secondary dominant, so the list starts at A, the
    // dominant of ii.
    EXPECT_EQ(rootOrder(onTonic).front(), 9);

    auto const list = generateSecondaryDominants(contextIn(0, Mode::Major, "C", {}, "Dm7"));
    // D minor is both the next chord and diatonic degree ii, yet A7 appears once, because a root
    // already used is not added again.
    auto const a7 = std::count_if(list.begin(), list.end(), [](auto const& s) { return s.chord.text == "A7"; });
    EXPECT_EQ(a7, 1);
    EXPECT_EQ(list.front().targetRoman, "iim7");  // labelled by the next chord, the first target
    EXPECT_EQ(list.front().label, "V of ii");
}

TEST(TritoneSubs, IncludeTheTonicAndSpellWithFlats) {
    auto const list = generateTritoneSubs(contextIn(0, Mode::Major, "C"));
    ASSERT_FALSE(list.empty());
    // Db7 lies a tritone from G, the dominant of C, and is spelled with a flat rather than as C#7.
    EXPECT_EQ(list.front().chord.text, "Db7");
    EXPECT_EQ(list.front().label, "→ I");
    EXPECT_EQ(list.front().relationKind, 2);
}

TEST(ModalInterchange, BorrowsFromTheParallelMinor) {
    auto const list = generateModalInterchange(contextIn(0, Mode::Major, "C"));
    std::vector<std::pair<int, std::string>> families;
    for (auto const& s : list) {
        // Root and target quality together form a family, because each family brings several
        // extensions.
        std::pair<int, std::string> const family{s.chord.root, s.targetQuality};
        if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
    }
    // Roots as pitch classes: 5 is F, 8 is Ab, 10 is Bb, 0 is C, 3 is Eb, 2 is D and 1 is Db.
    std::vector<std::pair<int, std::string>> const expected{
        {5, "minor"}, {8, "major"}, {10, "major_dominant"}, {0, "minor"}, {3, "major"}, {2, "diminished"}, {1, "major"}};
    EXPECT_EQ(families, expected);
    EXPECT_TRUE(hasSymbol(list, "Bb7"));
    EXPECT_TRUE(hasSymbol(list, "Dbmaj7#11"));
    // maj7#11 is offered on Db but not on Ab, though both are major families.
    EXPECT_FALSE(hasSymbol(list, "Abmaj7#11"));
    EXPECT_EQ(list.front().label, "iv");
}

TEST(ModalInterchange, BorrowsFromTheParallelMajor) {
    auto const list = generateModalInterchange(contextIn(9, Mode::Minor, "A"));
    // From A minor the borrowed roots are D (2), F# (6) and A (9), and the tonic comes last.
    EXPECT_EQ(rootOrder(list), (std::vector<int>{2, 6, 9}));
    EXPECT_TRUE(hasSymbol(list, "Dmaj7#11"));
    EXPECT_TRUE(hasSymbol(list, "F#m"));
    EXPECT_EQ(list.back().chord.root, 9);
}

TEST(DiminishedApproach, BelowAndAboveEachTargetOnce) {
    auto const list = generateDiminishedApproach(contextIn(0, Mode::Major, "C", {}, "C"));
    ASSERT_GE(list.size(), 6U);
    std::vector<std::string> const firstSix{list[0].chord.text, list[1].chord.text, list[2].chord.text,
                                            list[3].chord.text, list[4].chord.text, list[5].chord.text};
    // With target C, the three qualities a semitone below on B come before the three a semitone
    // above on Db. The "↑" label marks an approach from below.
    EXPECT_EQ(firstSix, (std::vector<std::string>{"Bdim", "Bdim7", "Bm7b5", "Dbdim", "Dbdim7", "Dbm7b5"}));
    EXPECT_EQ(list[0].label, "↑ C");
    EXPECT_EQ(list[3].label, "↓ C");
    EXPECT_EQ(list[0].relationKind, 3);
    EXPECT_EQ(list[3].relationKind, 4);
    auto const onC = std::count_if(list.begin(), list.end(), [](auto const& s) { return s.targetRoot == 0; });
    EXPECT_EQ(onC, 6);  // the diatonic target C adds nothing
}

TEST(DiminishedApproach, CommonToneDiminishedAfterATriad) {
    // After a C triad with no next chord, exactly one relationKind 5 entry appears: the dim7 on
    // pitch class 1, sharing C as a common tone, with no target.
    auto const list = generateDiminishedApproach(contextIn(0, Mode::Major, "C", {"C"}));
    std::vector<ChordSuggestion> commonTone;
    for (auto const& s : list) {
        if (s.relationKind == 5) commonTone.push_back(s);
    }
    ASSERT_EQ(commonTone.size(), 1U);
    EXPECT_EQ(commonTone[0].chord.root, 1);
    EXPECT_EQ(commonTone[0].chord.quality.symbol, "dim7");
    EXPECT_EQ(commonTone[0].label, "CT on C");
    EXPECT_FALSE(commonTone[0].targetRoot);
}

TEST(ChromaticMediants, FamilyOfTheLastChord) {
    // Diminished, half-diminished and altered dominant chords give no mediant family, so nothing
    // is generated.
    for (char const* none : {"Bdim", "Cm7b5", "C7b9"}) {
        EXPECT_TRUE(generateChromaticMediants(contextIn(0, Mode::Major, "C", {none})).empty()) << none;
    }
    // A dominant seventh and a suspended chord both count as major, so their mediants start with
    // major chords.
    for (char const* major : {"C7", "Csus4"}) {
        auto const list = generateChromaticMediants(contextIn(0, Mode::Major, "C", {major}));
        ASSERT_FALSE(list.empty()) << major;
        EXPECT_FALSE(list.front().chord.quality.isMinor()) << major;
    }
    auto const afterCm = generateChromaticMediants(contextIn(0, Mode::Major, "C", {"Cm"}));
    ASSERT_FALSE(afterCm.empty());
    // After Cm the first mediant is a minor third up, Eb minor, and every mediant offered lies
    // outside C major.
    EXPECT_EQ(afterCm.front().chord.text, "Ebm");
    EXPECT_EQ(afterCm.front().label, "m3 ↑");
    for (auto const& s : afterCm) EXPECT_FALSE(s.isDiatonic) << s.chord.text;
}

TEST(ChromaticMediants, DropThoseInsideTheKey) {
    // After C in C major, a minor third down is A: Am is diatonic and dropped, A major stays.
    auto const list = generateChromaticMediants(contextIn(0, Mode::Major, "C", {"C"}));
    EXPECT_FALSE(hasSymbol(list, "Am"));
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](auto const& s) { return s.chord.root == 9; }));
}

// One table row: chord symbol, key tonic and mode, and the expected answer. The keys use the
// natural minor.
struct DiatonicCase {
    char const* chord;
    PitchClass tonic;
    Mode mode;
    bool diatonic;
};

TEST(DiatonicForSuggestions, Table) {
    DiatonicCase const cases[] = {
        {"G7", 0, Mode::Major, true},     {"Dm9", 0, Mode::Major, true},   {"Bm7b5", 0, Mode::Major, true},
        {"E7", 0, Mode::Major, false},    {"Caug", 0, Mode::Major, false}, {"Em", 9, Mode::Minor, true},
        {"Em/F#", 9, Mode::Minor, false}, {"G/F#", 9, Mode::Minor, true},  {"Bm7", 0, Mode::Major, false},
    };
    for (auto const& c : cases) {
        Key const key{c.tonic, c.mode, MinorScaleType::Natural};
        EXPECT_EQ(isChordDiatonicForSuggestions(chordOf(c.chord), key), c.diatonic) << c.chord;
    }
}

TEST(NormalizeRomanDisplay, KeepsAccidentalsNumeralAndMarks) {
    std::pair<char const*, char const*> const cases[] = {
        {"bVII7", "bVII"}, {"viiø7", "viiø"}, {"V7/IV", "V"}, {"♭IImaj7", "♭II"}, {"xyz", "xyz"}, {"", ""},
    };
    // Quality suffixes and slash parts are cut, while accidentals, the numeral and ø stay. Text
    // with no numeral and the empty string pass through unchanged.
    for (auto const& [in, out] : cases) EXPECT_EQ(normalizeRomanDisplay(in), out) << in;
}

TEST(SpellRootByLetter, DegreesOnTheirLetters) {
    RomanAnalysisKey const eFlat{{3, Mode::Major, MinorScaleType::Natural}, "Eb"};
    // Degrees count from 1: degree 4 of Eb major falls on the letter A, giving Ab, and degree 7
    // gives D. Degree 8, and a key named "H", give no spelling.
    EXPECT_EQ(spellRootByLetter(eFlat, 4), "Ab");
    EXPECT_EQ(spellRootByLetter(eFlat, 7), "D");
    EXPECT_FALSE(spellRootByLetter(eFlat, 8));
    EXPECT_FALSE(spellRootByLetter({{0, Mode::Major, MinorScaleType::Natural}, "H"}, 1));
}

}  // namespace
}  // namespace tonquill
