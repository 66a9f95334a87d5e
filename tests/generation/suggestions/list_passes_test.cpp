/*
 * Tests the passes that clean up a suggestion list: deduping diminished approach chords, removing
 * the current chord and its family, sorting, merging variants, dropping weak Smart entries,
 * partitioning, normalising scores per category, capping, and the seeded shuffle. Each pass
 * changes the vector in place, and the empty-list test shows that every pass accepts an empty
 * list. Helpers build suggestions from a symbol, a category and a score. Labels tell apart entries
 * whose symbols repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tonquill/generation/suggestions/list_passes.hpp"
#include "tonquill/generation/suggestions/shuffle.hpp"

namespace tonquill {
namespace {

using test::chordOf;
using test::contextIn;
using test::suggestionOf;
using test::symbolsOf;
using Category = SuggestionCategory;

std::vector<std::string> labelsOf(std::vector<ChordSuggestion> const& list) {
    std::vector<std::string> out;
    for (auto const& s : list) out.push_back(s.label);
    return out;
}

// Gives a suggestion a label, so tests can tell apart entries with the same symbol.
ChordSuggestion labelled(char const* symbol, Category category, char const* label, double score = 0.0) {
    auto s = suggestionOf(symbol, category, score);
    s.label = label;
    return s;
}

TEST(DedupeDiminishedApproach, ExactDuplicatesKeepTheBetterCandidate) {
    using Dim = std::vector<ChordSuggestion>;
    // Runs the pass on a copy and returns the labels that survive, in order.
    auto const dedupe = [](Dim list, SuggestionContext const& context) {
        dedupeDiminishedApproach(list, context);
        return labelsOf(list);
    };
    auto const noNext = contextIn(0, Mode::Major, "C");
    auto const nextD = contextIn(0, Mode::Major, "C", {}, "D");
    // 0.5000001 and 0.5 differ by 1e-7, inside the 1e-6 tolerance, so the two scores tie.
    auto a = labelled("C#dim7", Category::DiminishedApproach, "early", 0.5000001);
    auto b = labelled("C#dim7", Category::DiminishedApproach, "late", 0.5);
    // Scores within 1e-6 count as equal: the one with a target stays.
    b.targetRoot = 2;
    EXPECT_EQ(dedupe({a, b}, noNext), (std::vector<std::string>{"late"}));
    // Both targeted: the one aiming at the next chord stays, else the earlier one.
    a.targetRoot = 0;
    // Next chord D is pitch class 2, which matches the target of b, so b wins the tie.
    EXPECT_EQ(dedupe({a, b}, nextD), (std::vector<std::string>{"late"}));
    EXPECT_EQ(dedupe({a, b}, noNext), (std::vector<std::string>{"early"}));
    // A clearly higher score wins whatever the targets.
    b.score = 0.6;
    EXPECT_EQ(dedupe({a, b}, noNext), (std::vector<std::string>{"late"}));
}

TEST(DedupeDiminishedApproach, EnharmonicDiminishedSevenths) {
    auto list = std::vector<ChordSuggestion>{suggestionOf("Cdim7", Category::DiminishedApproach),
                                             suggestionOf("Adim7", Category::DiminishedApproach),
                                             suggestionOf("Ddim7", Category::DiminishedApproach),
                                             suggestionOf("Cdim", Category::DiminishedApproach),
                                             suggestionOf("Adim", Category::DiminishedApproach),
                                             suggestionOf("Ebdim7", Category::SecondaryDominant)};
    dedupeDiminishedApproach(list, contextIn(0, Mode::Major, "C"));
    // Adim7 has the same four notes as Cdim7 and is removed, while Ddim7 does not share them.
    // Triads are not folded. Ebdim7 stays because only DiminishedApproach entries are compared.
    EXPECT_EQ(symbolsOf(list), (std::vector<std::string>{"Cdim7", "Ddim7", "Cdim", "Adim", "Ebdim7"}));
    // Enharmonic dim7 roots map to 0, 1 or 2: 9 (A) gives 0 and 11 (B) gives 2, the root modulo 3.
    EXPECT_EQ(dim7CanonicalRoot(9), 0);
    EXPECT_EQ(dim7CanonicalRoot(11), 2);
}

TEST(RemoveCurrentChord, ExactChordInEveryCategoryFamilyOnlyForSmart) {
    std::vector<ChordSuggestion> const list{
        suggestionOf("Dm9", Category::Smart),     suggestionOf("Dm9", Category::ModalInterchange),
        suggestionOf("Dm7", Category::Smart),     suggestionOf("Dm7", Category::ChromaticMediant),
        suggestionOf("Dm7/C", Category::Smart),   suggestionOf("D7", Category::Smart)};
    Chord const dm7 = chordOf("Dm7");
    auto exact = list;
    // Exact removal drops every Dm7 whatever its category, but keeps Dm7/C, whose bass differs.
    removeCurrentChordSuggestions(exact, dm7);
    EXPECT_EQ(symbolsOf(exact), (std::vector<std::string>{"Dm9", "Dm9", "Dm7/C", "D7"}));
    // The family pass touches only Smart entries: the minor family on D loses Dm9 and Dm7/C, while
    // the ModalInterchange Dm9 and the D7 stay.
    removeCurrentVariantFamily(exact, dm7, "minor");
    EXPECT_EQ(symbolsOf(exact), (std::vector<std::string>{"Dm9", "D7"}));
    EXPECT_EQ(exact[0].category, Category::ModalInterchange);
}

TEST(SortSuggestions, HighestFirstWithNotANumberLast) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<ChordSuggestion> list;
    for (double score : {0.2, nan, 0.9, 0.5, nan, 0.1}) list.push_back(suggestionOf("C", Category::Smart, score));
    // Expected order is 0.9, 0.5, 0.2, 0.1, then the two NaNs, which are placed last rather than
    // compared.
    sortSuggestionsByScore(list);
    EXPECT_EQ(list[0].score, 0.9);
    EXPECT_EQ(list[3].score, 0.1);
    EXPECT_TRUE(std::isnan(list[4].score) && std::isnan(list[5].score));
}

TEST(MergeVariants, FirstOfEachKeyDiatonicAlwaysKept) {
    std::vector<ChordSuggestion> list{
        suggestionOf("Fm7", Category::ModalInterchange, 0.9), suggestionOf("Fm", Category::ModalInterchange, 0.8),
        suggestionOf("Fm9", Category::Smart, 0.7),            suggestionOf("C", Category::Diatonic, 0.6),
        suggestionOf("Cmaj7", Category::Diatonic, 0.5),       suggestionOf("F7", Category::ModalInterchange, 0.4),
        suggestionOf("Fm6", Category::ModalInterchange, 0.3)};
    list[5].targetQuality = "major_dominant";
    mergeSuggestionVariants(list);
    // Fm and Fm6 fold into the earlier Fm7, which has the same root and category. Fm9 is Smart and
    // stays, and the diatonic C and Cmaj7 both stay. F7 stays because its target quality
    // "major_dominant" gives it a different key.
    EXPECT_EQ(symbolsOf(list), (std::vector<std::string>{"Fm7", "Fm9", "C", "Cmaj7", "F7"}));
}

TEST(MergeVariants, TargetsAndDiatonicFlagSeparateVariants) {
    auto a = suggestionOf("G7", Category::SecondaryDominant, 0.5, 0);
    auto b = suggestionOf("G9", Category::SecondaryDominant, 0.4, 0);
    auto c = suggestionOf("G13", Category::SecondaryDominant, 0.3, 5);
    auto d = suggestionOf("Bm7b5", Category::DiminishedApproach, 0.3);
    auto e = suggestionOf("Bdim", Category::DiminishedApproach, 0.2);  // half-diminished folds in
    std::vector<ChordSuggestion> list{a, b, c, d, e};
    mergeSuggestionVariants(list);
    // G9 shares the target 0 of G7 and folds in, while G13 targets 5 and stays. Bdim folds into
    // Bm7b5, the first of the diminished family on B.
    EXPECT_EQ(symbolsOf(list), (std::vector<std::string>{"G7", "G13", "Bm7b5"}));
}

TEST(RemoveWeakSmart, BelowOneThousandthOnlyForSmart) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<ChordSuggestion> list{labelled("C", Category::Smart, "weak", 0.0005),
                                      labelled("C", Category::Smart, "edge", 0.001),
                                      labelled("C", Category::Smart, "nan", nan),
                                      labelled("C", Category::TritoneSub, "other", 0.0)};
    removeWeakSmartSuggestions(list);
    // The threshold is exclusive: 0.0005 goes and 0.001 stays. NaN stays because it fails the
    // below test, and the non-Smart zero score is untouched.
    EXPECT_EQ(labelsOf(list), (std::vector<std::string>{"edge", "nan", "other"}));
}

TEST(PartitionSmartFirst, TwoEndedExchangeIsNotStable) {
    std::vector<ChordSuggestion> list{labelled("C", Category::Diatonic, "n1"), labelled("C", Category::Smart, "s1"),
                                      labelled("C", Category::TritoneSub, "n2"), labelled("C", Category::Smart, "s2"),
                                      labelled("C", Category::Smart, "s3")};
    EXPECT_EQ(partitionSmartFirst(list), 3U);
    // Trace: n1 at the front swaps with s3 at the back, then n2 swaps with s2, giving s3, s1, s2 |
    // n2, n1. The return value is the size of the Smart part.
    EXPECT_EQ(labelsOf(list), (std::vector<std::string>{"s3", "s1", "s2", "n2", "n1"}));
    std::vector<ChordSuggestion> empty;
    EXPECT_EQ(partitionSmartFirst(empty), 0U);
}

TEST(NormalizeScores, PerCategory) {
    std::vector<ChordSuggestion> list{
        suggestionOf("C", Category::TritoneSub, 3.0),  suggestionOf("C", Category::SecondaryDominant, 0.8),
        suggestionOf("C", Category::TritoneSub, 1.5),  suggestionOf("C", Category::SecondaryDominant, 0.01),
        suggestionOf("C", Category::TritoneSub, 0.1),  suggestionOf("C", Category::Smart, 1.2),
        suggestionOf("C", Category::Smart, -0.3)};
    normalizeScoresPerCategory(list);
    std::vector<double> scores;
    for (auto const& s : list) scores.push_back(s.score);
    // TritoneSub peaks at 3.0, so it scales to 1.0 and 0.5, and 0.1 / 3.0 rises to a 0.05 floor.
    // SecondaryDominant already peaks at 0.8, so only 0.01 rises, to 0.05. Smart maps 1.2 to 1.0
    // and -0.3 to 0.0, with no floor.
    EXPECT_EQ(scores, (std::vector<double>{1.0, 0.8, 0.5, 0.05, 0.05, 1.0, 0.0}));
}

TEST(CapPerCategory, ThirtySmartEightOfTheOthers) {
    std::vector<ChordSuggestion> list;
    for (int i = 0; i < 45; ++i) {
        // i % 9 == 4 holds for i = 4, 13, 22, 31 and 40, giving 40 Smart entries and 5 dominants.
        // The five "late" dominants below make 10.
        auto const category = i % 9 == 4 ? Category::SecondaryDominant : Category::Smart;
        list.push_back(labelled("C", category, std::to_string(i).c_str()));
    }
    for (int i = 0; i < 5; ++i) list.push_back(labelled("C", Category::SecondaryDominant, "late"));
    capSuggestionsPerCategory(list);  // 40 smart and 10 secondary dominants in
    int smart = 0;
    int dominants = 0;
    for (auto const& s : list) (s.category == Category::Smart ? smart : dominants) += 1;
    EXPECT_EQ(smart, 30);
    EXPECT_EQ(dominants, 8);
    EXPECT_EQ(list.back().label, "late");  // list order kept: the first eight dominants survive
    // The kept dominants are 4, 13, 22, 31 and 40 plus three of the late ones. Index 4 still holds
    // "4" because only four Smart entries precede it, all kept.
    EXPECT_EQ(list[4].label, "4");
}

TEST(SuggestionPasses, EmptyListPassesUnchanged) {
    std::vector<ChordSuggestion> list;
    auto const context = contextIn(0, Mode::Major, "C", {"C"});
    dedupeDiminishedApproach(list, context);
    removeCurrentChordSuggestions(list, chordOf("C"));
    removeCurrentVariantFamily(list, chordOf("C"), "major");
    sortSuggestionsByScore(list);
    mergeSuggestionVariants(list);
    removeWeakSmartSuggestions(list);
    normalizeScoresPerCategory(list);
    capSuggestionsPerCategory(list);
    std::mt19937 engine(1);
    shuffleSmartSuggestions(list, engine, true);
    EXPECT_TRUE(list.empty());
}

TEST(SuggestionShuffle, SeedHashAndReproducibleOrder) {
    // Pins the hash values, so a seed string always gives the same engine state.
    EXPECT_EQ(suggestionSeedHash(""), 2166136261u);
    EXPECT_EQ(suggestionSeedHash("a"), 0xe40c292cu);
    std::vector<ChordSuggestion> list;
    for (int i = 0; i < 12; ++i) list.push_back(labelled("C", Category::Smart, std::to_string(i).c_str()));
    auto first = list;
    auto second = list;
    std::mt19937 a(suggestionSeedHash("jam"));
    std::mt19937 b(suggestionSeedHash("jam"));
    shuffleSuggestions(first, a);
    shuffleSuggestions(second, b);
    EXPECT_EQ(labelsOf(first), labelsOf(second));
    // Twelve entries could shuffle back into place by chance, but with this seed they do not.
    EXPECT_NE(labelsOf(first), labelsOf(list));
    for (std::uint32_t m : {1u, 2u, 3u, 5u, 8u, 200u}) {
        // drawBelow stays under its bound for each tried m, including 1, where only 0 is possible.
        for (int i = 0; i < 50; ++i) EXPECT_LT(drawBelow(a, m), m);
    }
}

struct ShuffleCapCase {
    int diatonic;
    int chromatic;
    std::size_t keptDiatonic;
    std::size_t keptChromatic;
};

TEST(SuggestionShuffle, CapsTheSmartParts) {
    // Each row gives input counts and expected kept counts. 20 diatonic with 40 chromatic keep 8
    // and 22, 30 in all. 20 with 5 keep everything. 3 with 40 keep 3 and 27, again 30.
    ShuffleCapCase const cases[] = {{20, 40, 8, 22}, {20, 5, 20, 5}, {3, 40, 3, 27}};
    for (auto const& c : cases) {
        std::vector<ChordSuggestion> list;
        for (int i = 0; i < c.diatonic + c.chromatic; ++i) {
            auto s = suggestionOf("C", Category::Smart, 0.5);
            s.isDiatonic = i < c.diatonic;
            list.push_back(s);
        }
        for (int i = 0; i < 12; ++i) list.push_back(suggestionOf("Db7", Category::TritoneSub, 0.5));
        std::mt19937 engine(7);
        // The twelve TritoneSub entries are all kept and end the list. Only the Smart entries are
        // trimmed and reordered.
        shuffleSmartSuggestions(list, engine, false);
        std::size_t diatonic = 0;
        std::size_t chromatic = 0;
        for (auto const& s : list) {
            if (s.category == Category::Smart) (s.isDiatonic ? diatonic : chromatic) += 1;
        }
        EXPECT_EQ(diatonic, c.keptDiatonic) << c.diatonic << "/" << c.chromatic;
        EXPECT_EQ(chromatic, c.keptChromatic) << c.diatonic << "/" << c.chromatic;
        EXPECT_EQ(list.size(), diatonic + chromatic + 12);
        EXPECT_TRUE(list.front().isDiatonic);  // diatonic smart ones lead
        EXPECT_EQ(list.back().category, Category::TritoneSub);
    }
}

}  // namespace
}  // namespace tonquill
