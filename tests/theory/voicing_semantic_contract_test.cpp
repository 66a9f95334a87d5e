/*
 * Tests for turning a chord quality's intervals into a semantic contract. Each tone pairs an
 * interval with a semantic role, a category and a required flag, and the contract also holds the
 * count of required tones and of all tones. The expected tables fix the rules. The root is always
 * present, inserted first when absent. Duplicates are removed and the other intervals are sorted.
 * Roles are chosen by remainder for intervals beyond the table.
 */
#include "tonquill/theory/voicing_semantic_contract.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tonquill {
namespace {

using S = ToneSemantic;

// Wraps the intervals in a quality with an empty symbol, so only the intervals can affect the
// result.
VoicingSemanticContract contractOf(std::vector<int> intervals) {
    return deriveVoicingSemanticContract(ChordQuality{"", std::move(intervals)});
}

struct ContractCase {
    char const* name;
    std::vector<int> intervals;
    std::vector<SemanticTone> tones;
    std::uint64_t required;
    // The total includes an inserted root.
    std::uint64_t total;
};

// Categories in the rows: 0 for the root, 1 for thirds and sus tones, 2 for sixths and sevenths, 3
// for fifths, 4 for tensions. Interval 7 is the only non-required tone. Interval 19, also a
// perfect fifth, is required. Far and negative intervals map by octave: 26 and 33 give ninth and
// thirteenth, and -1 and -13 give major7.
TEST(VoicingSemanticContractTest, TonesAndCounts) {
    std::vector<ContractCase> const cases{
        {"major triad", {0, 4, 7},
         {{0, S::root, 0, true}, {4, S::major3, 1, true}, {7, S::perfect5, 3, false}}, 2, 3},
        {"7no5", {0, 4, 10},
         {{0, S::root, 0, true}, {4, S::major3, 1, true}, {10, S::flat7, 2, true}}, 3, 3},
        {"m7b11", {0, 3, 7, 10, 16},
         {{0, S::root, 0, true}, {3, S::minor3, 1, true}, {7, S::perfect5, 3, false},
          {10, S::flat7, 2, true}, {16, S::major3, 1, true}}, 4, 5},
        {"rootless", {4, 7, 10},
         {{0, S::root, 0, true}, {4, S::major3, 1, true}, {7, S::perfect5, 3, false},
          {10, S::flat7, 2, true}}, 3, 4},
        {"empty", {}, {{0, S::root, 0, true}}, 1, 1},
        {"duplicates unsorted", {7, 0, 4, 0, 7},
         {{0, S::root, 0, true}, {4, S::major3, 1, true}, {7, S::perfect5, 3, false}}, 2, 3},
        {"off-table intervals", {0, 1, 12, 19},
         {{0, S::root, 0, true}, {1, S::perfect5, 3, true}, {12, S::root, 0, true},
          {19, S::perfect5, 3, true}}, 4, 4},
        {"negative before inserted root", {-1, 4},
         {{0, S::root, 0, true}, {-1, S::major7, 2, true}, {4, S::major3, 1, true}}, 3, 3},
        {"tensions", {0, 2, 5, 6, 8, 9, 11, 13, 14, 15, 17, 18, 20, 21},
         {{0, S::root, 0, true}, {2, S::sus2, 1, true}, {5, S::sus4, 1, true},
          {6, S::flat5, 3, true}, {8, S::sharp5, 3, true}, {9, S::sixth, 2, true},
          {11, S::major7, 2, true}, {13, S::flat9, 4, true}, {14, S::ninth, 4, true},
          {15, S::sharp9, 4, true}, {17, S::eleventh, 4, true}, {18, S::sharp11, 4, true},
          {20, S::flat13, 4, true}, {21, S::thirteenth, 4, true}}, 14, 14},
        {"far intervals by remainder", {0, 22, 26, 29, 33, -13},
         {{-13, S::major7, 2, true}, {0, S::root, 0, true}, {22, S::flat7, 2, true},
          {26, S::ninth, 4, true}, {29, S::eleventh, 4, true}, {33, S::thirteenth, 4, true}},
         6, 6},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        VoicingSemanticContract const contract = contractOf(c.intervals);
        EXPECT_EQ(contract.tones, c.tones);
        EXPECT_EQ(contract.requiredToneCount, c.required);
        EXPECT_EQ(contract.toneCount, c.total);
    }
}

// Reducing INT_MIN or INT_MAX must not overflow. Both must still land on a semantic value no
// higher than 17, next to the inserted root.
TEST(VoicingSemanticContractTest, ExtremeIntervalsStayInRange) {
    VoicingSemanticContract const contract = contractOf({INT_MIN, INT_MAX});
    ASSERT_EQ(contract.tones.size(), 3u);
    EXPECT_EQ(contract.tones[0].semantic, S::root);
    EXPECT_LE(static_cast<int>(contract.tones[1].semantic), 17);
    EXPECT_LE(static_cast<int>(contract.tones[2].semantic), 17);
}

// The contract depends on the quality alone. Root 5 and bass 0 change nothing.
TEST(VoicingSemanticContractTest, ChordOverloadIgnoresSlashBass) {
    Chord chord;
    chord.root = 5;
    chord.quality = ChordQuality{"m7", {0, 3, 7, 10}};
    chord.bass = 0;
    EXPECT_EQ(deriveVoicingSemanticContract(chord), deriveVoicingSemanticContract(chord.quality));
}

// Checks every catalogued quality against the enum order. Exactly the semantics from flat9 upward
// are category 4, and only interval 7 is optional.
TEST(VoicingSemanticContractTest, CanonicalCatalogueKeepsTensionsInCategoryFour) {
    for (auto const& quality : allChordQualities()) {
        for (auto const& tone : deriveVoicingSemanticContract(quality).tones) {
            bool const tension = tone.semantic >= S::flat9;
            EXPECT_EQ(tone.category == 4, tension) << quality.symbol << " " << tone.interval;
            EXPECT_EQ(tone.required, tone.interval != 7) << quality.symbol;
        }
    }
}

}  // namespace
}  // namespace tonquill
