/*
 * Tests mergeQualityWithExtensions, which combines extension text with a base quality and returns
 * the merged symbol, and promoteQualityToExtension, which builds an extended symbol from family
 * flags and a level. Extensions lift a base to its highest natural extension but never lower it.
 * Alterations take hold on dominant bases, #11 also on major-seventh and minor bases, and sixths
 * and added tones only on triads. Some pairs leave the base as it is, suspended extensions come
 * back as given, and merged dominant alterations must parse through ChordQuality::fromSymbol.
 */
#include "tonquill/theory/quality_merge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tonquill/theory/chord_quality.hpp"

namespace tonquill {
namespace {

// The extension text, the base quality text and the expected merged symbol.
struct MergeCase {
    std::string extension;
    std::string base;
    std::string expected;
};

// The failure message quotes both inputs so that empty strings stay visible.
void expectMerges(std::vector<MergeCase> const& cases) {
    for (auto const& c : cases) {
        EXPECT_EQ(mergeQualityWithExtensions(c.extension, c.base), c.expected)
            << "(\"" << c.extension << "\", \"" << c.base << "\")";
    }
}

// "9" on m7 gives m9, "9" on 13 stays 13, and 7#5 takes no ninth. 11add13 as an extension keeps
// its own form on any base that accepts it.
TEST(MergeQualityWithExtensionsTest, PromotesToHighestNaturalExtension) {
    expectMerges({
        {"9", "m7", "m9"},
        {"13", "7", "13"},
        {"11", "m7", "m11"},
        {"13", "mM7", "mM13"},
        {"9", "13", "13"},  // never demoted
        {"11add13", "m7", "m11add13"},
        {"11add13", "13", "11add13"},  // the 11add13 form wins whatever the base level
        {"m13b11", "m7", "m13"},
        {"m7b11", "m7", "m7"},
        {"7add13", "7", "13"},
        {"add13", "m7", "m13"},
        {"69", "7", "9"},
        {"13", "maj7#5", "maj13"},
        {"9", "7#5", "7#5"},
        {"9", "m-M7", "maj9"},
        {"7", "m7", "m7"},
        {"13", "maj7", "maj13"},
    });
}

// Alterations come out in a fixed order, so 7#9b5 becomes 7b5#9. A pair that contradicts itself,
// b9 with #9 or #5 with b5, drops out and leaves plain 7, and "+7" is read as 7#5.
TEST(MergeQualityWithExtensionsTest, DominantBasesTakeAlterations) {
    expectMerges({
        {"7b9", "7", "7b9"},
        {"7#9b5", "7", "7b5#9"},
        {"7#5b9", "7", "7#5b9"},
        {"13b9", "7", "13b9"},
        {"9b13", "7", "9b13"},
        {"7#11", "9", "9#11"},
        {"7b9#9", "7", "7"},
        {"7#5b5", "7", "7"},
        {"+7", "7", "7#5"},
        {"7+", "7", "7"},
        {"aug", "7", "7#5"},
        {"7alt", "7", "7alt"},
        {"alt", "9", "7alt"},
        {"alt", "11add13", "11add13"},
        {"7alt", "m7", "m7"},
        {"m7b5", "7", "7"},  // a half-diminished b5 is no flat-five alteration
    });
}

// #11 merges onto maj7 and m7, but mM7 takes none. Other alterations on a minor base are dropped.
TEST(MergeQualityWithExtensionsTest, SharpElevenReachesMajorSeventhAndMinorOnly) {
    expectMerges({
        {"9#11", "maj7", "maj9#11"},
        {"13#11", "m7", "m13#11"},
        {"7#11", "m7", "m7#11"},
        {"7b9", "m7", "m7"},
        {"7#11", "mM7", "mM7"},
    });
}

// A sixth merges only onto a triad, so "6" on 7 is ignored, and b6 or #6 never merge. add2 is read
// as add9 and add4 as add11.
TEST(MergeQualityWithExtensionsTest, SixthsAndAddedTonesOnTriads) {
    expectMerges({
        {"6", "m", "m6"},
        {"69", "", "69"},
        {"6/9", "m", "m69"},
        {"6", "7", "7"},
        {"b6", "m", "m"},
        {"#6", "", ""},
        {"6", "aug", "6"},
        {"add9", "m", "madd9"},
        {"add2", "", "add9"},
        {"add4", "maj", "add11"},
        {"add11", "m", "m"},
        {"add9", "m7", "m7"},
    });
}

TEST(MergeQualityWithExtensionsTest, UnchangedInputs) {
    expectMerges({
        {"sus4", "7", "sus4"},
        {"7sus4", "dim7", "7sus4"},
        {"9", "sus4", "sus4"},
        {"13", "m7b5", "m7b5"},
        {"9", "dim7", "dim7"},
        {"13", "ø7", "ø7"},
        {"", "m7", "m7"},
        {"", "", ""},
        {"9", "", ""},
    });
}

// Each merged dominant alteration must be a symbol that ChordQuality can look up.
TEST(MergeQualityWithExtensionsTest, MergedAlterationsResolve) {
    for (char const* extension : {"7b9", "7#9b5", "7#5b9", "13b9", "9b13", "7#11", "+7", "9#11"}) {
        std::string const merged = mergeQualityWithExtensions(extension, "7");
        EXPECT_TRUE(ChordQuality::fromSymbol(merged).has_value()) << extension << " -> " << merged;
    }
}

// The first true flag of the four picks the prefix: the first a bare dominant name, the second
// maj, the third mM, the fourth m. The last flag makes an 11add13 form whatever the level, and a
// level of 7 or no true flag gives empty text.
TEST(PromoteQualityToExtensionTest, FirstFamilyFactSelectsRow) {
    EXPECT_EQ(promoteQualityToExtension(true, true, true, true, 9, false), "9");
    EXPECT_EQ(promoteQualityToExtension(false, true, true, true, 11, false), "maj11");
    EXPECT_EQ(promoteQualityToExtension(false, false, true, true, 13, false), "mM13");
    EXPECT_EQ(promoteQualityToExtension(false, false, false, true, 9, true), "m11add13");
    EXPECT_EQ(promoteQualityToExtension(false, true, false, false, 13, true), "maj11add13");
    EXPECT_EQ(promoteQualityToExtension(false, false, false, false, 13, false), "");
    EXPECT_EQ(promoteQualityToExtension(true, false, false, false, 7, false), "");
}

}  // namespace
}  // namespace tonquill
