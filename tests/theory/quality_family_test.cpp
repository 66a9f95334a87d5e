/*
 * Tests how chord qualities are sorted into families: major, minor, dominant, augmented,
 * diminished, half-diminished and suspended. isMinorQualityText looks only at the raw quality
 * text. chordVariantFamily classifies a ChordQuality from its symbol and intervals, applying rules
 * in order. chordMergeVariantFamily folds half-diminished into diminished, and chordColorCategory
 * takes either a Chord or a quality. The last test pins the family counts across the whole
 * allChordQualities catalogue.
 */
#include "tonquill/theory/quality_family.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tonquill {
namespace {

// Intervals default to the major triad 0, 4, 7, for cases where only the symbol is meant to
// matter.
ChordQuality q(std::string symbol, std::vector<int> intervals = {0, 4, 7}) {
    return ChordQuality{std::move(symbol), std::move(intervals)};
}

// A leading 'm' or '-' marks minor unless the text starts with "maj". Uppercase "M7" and "MIN7", a
// leading space and empty text are not minor.
TEST(IsMinorQualityTextTest, LeadingMinusOrMButNotMaj) {
    for (char const* text : {"m", "m7", "-7", "min7", "mi7", "mM7", "madd9", "m7b5", "-"}) {
        EXPECT_TRUE(isMinorQualityText(text)) << text;
    }
    for (char const* text : {"", "maj7", "maj", "M7", "Maj7", "MIN7", "7", "dim", "o7", " m"}) {
        EXPECT_FALSE(isMinorQualityText(text)) << text;
    }
}

struct FamilyCase {
    std::string symbol;
    std::vector<int> intervals;
    std::string family;
};

// Earlier rules win over later ones. 7sus4 is dominant while sus4b9 is suspended, and madd9b5 is
// minor although it has the same intervals as dimadd9. 7alt is dominant while 7#5b9#9, with
// identical intervals, is augmented, so the symbol text can decide over the intervals.
TEST(ChordVariantFamilyTest, RulesApplyInOrder) {
    std::vector<FamilyCase> const cases{
        {"7sus4", {0, 5, 7, 10}, "dominant"},
        {"9sus4", {0, 5, 7, 10, 14}, "dominant"},
        {"7b9sus4", {0, 5, 7, 10, 13}, "dominant"},
        {"sus4b9", {0, 5, 7, 13}, "suspended"},
        {"sus2", {0, 2, 7}, "suspended"},
        {"m7b5", {0, 3, 6, 10}, "half-diminished"},
        {"m7b5b9", {0, 3, 6, 10, 13}, "half-diminished"},
        {"ø", {0, 3, 6, 10}, "half-diminished"},
        {"ø7", {0, 3, 6, 10}, "half-diminished"},
        {"dim", {0, 3, 6}, "diminished"},
        {"dim#5", {0, 3, 6, 8}, "diminished"},
        {"dimadd9", {0, 3, 6, 14}, "diminished"},
        {"o", {0, 3, 6}, "diminished"},
        {"o7", {0, 3, 6, 9}, "diminished"},
        {"madd9b5", {0, 3, 6, 14}, "minor"},
        {"aug", {0, 4, 8}, "augmented"},
        {"+", {0, 4, 8}, "augmented"},
        {"7#5", {0, 4, 8, 10}, "augmented"},
        {"maj7#5", {0, 4, 8, 11}, "augmented"},
        {"add9#5", {0, 4, 8, 14}, "augmented"},
        {"7#5b9#9", {0, 4, 8, 10, 13, 15}, "augmented"},
        {"7alt", {0, 4, 8, 10, 13, 15}, "dominant"},
        {"m7#5", {0, 3, 8, 10}, "minor"},
        {"mM7", {0, 3, 7, 11}, "minor"},
        {"mb6", {0, 3, 7, 8}, "minor"},
        {"-7", {0, 3, 7, 10}, "minor"},
        {"min7", {0, 3, 7, 10}, "minor"},
        {"mi7", {0, 3, 7, 10}, "minor"},
        {"5", {0, 7}, "major"},
        {"6", {0, 4, 7, 9}, "major"},
        {"69", {0, 4, 7, 9, 14}, "major"},
        {"add9", {0, 4, 7, 14}, "major"},
        {"maj", {0, 4, 7}, "major"},
        {"", {0, 4, 7}, "major"},
        {"M7", {0, 4, 7, 11}, "major"},
        {"maj9", {0, 4, 7, 11, 14}, "major"},
        {"7add13", {0, 4, 7, 10, 21}, "major"},
        {"7add13#11", {0, 4, 7, 10, 18, 21}, "major"},
        {"11add13", {0, 4, 7, 10, 14, 17, 21}, "dominant"},
        {"11add13#5", {0, 4, 8, 10, 14, 17, 21}, "augmented"},
        {"6b9", {0, 4, 7, 9, 13}, "dominant"},
        {"6#11", {0, 4, 7, 9, 18}, "dominant"},
        {"69#11", {0, 4, 7, 9, 14, 18}, "dominant"},
        {"7", {0, 4, 7, 10}, "dominant"},
        {"13", {0, 4, 7, 10, 14, 21}, "dominant"},
    };
    // The streamed symbol identifies the failing case.
    for (auto const& c : cases) {
        EXPECT_EQ(chordVariantFamily(q(c.symbol, c.intervals)), c.family) << c.symbol;
    }
}

// m7b5 becomes diminished under the merge family, while dim7 is diminished either way.
TEST(ChordVariantFamilyTest, MergeFoldsHalfDiminishedOnly) {
    EXPECT_EQ(chordMergeVariantFamily(q("m7b5", {0, 3, 6, 10})), "diminished");
    EXPECT_EQ(chordMergeVariantFamily(q("dim7", {0, 3, 6, 9})), "diminished");
    // These symbols all carry the default triad intervals here, so the loop checks only that the
    // two functions agree.
    for (char const* symbol : {"maj", "m7", "7", "sus4", "aug", "7#5", "13"}) {
        EXPECT_EQ(chordMergeVariantFamily(q(symbol)), chordVariantFamily(q(symbol))) << symbol;
    }
}

// The family comes from the chord's quality: an m7 on root 2 over bass 7 still reads as minor.
TEST(ChordVariantFamilyTest, ColorCategoryOfChordReadsItsQuality) {
    Chord chord;
    chord.root = 2;
    chord.quality = q("m7", {0, 3, 7, 10});
    chord.bass = 7;
    EXPECT_EQ(chordColorCategory(chord), "minor");
    EXPECT_EQ(chordColorCategory(q("9sus4", {0, 5, 7, 10, 14})), "dominant");
}

// Across the whole catalogue, every half-diminished symbol starts with m7b5 and every diminished
// symbol with dim. The expected counts total 382.
TEST(ChordVariantFamilyTest, CanonicalCatalogueDistribution) {
    std::map<std::string, int> counts;
    std::vector<std::string> suspended;
    for (auto const& quality : allChordQualities()) {
        std::string const family = chordVariantFamily(quality);
        ++counts[family];
        if (family == "suspended") suspended.push_back(quality.symbol);
        if (family == "half-diminished") {
            EXPECT_TRUE(quality.symbol.starts_with("m7b5")) << quality.symbol;
        }
        if (family == "diminished") {
            EXPECT_TRUE(quality.symbol.starts_with("dim")) << quality.symbol;
        }
    }
    std::map<std::string, int> const expected{
        {"minor", 142},          {"dominant", 89},   {"major", 69},     {"augmented", 54},
        {"half-diminished", 12}, {"diminished", 9}, {"suspended", 7},
    };
    EXPECT_EQ(counts, expected);
    // The seven suspended symbols are listed in the order the catalogue yields them.
    EXPECT_EQ(suspended, (std::vector<std::string>{"sus2", "sus2#5", "sus2b5", "sus4", "sus4#5",
                                                   "sus4b5", "sus4b9"}));
}

}  // namespace
}  // namespace tonquill
