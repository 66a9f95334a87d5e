/*
 * Tests the chord-tone helpers: the id strings for tone semantics and lane roles, which semantics
 * count as guide or color tones, and how a semantic contract becomes a list of `ChordToneRecord`s.
 * It also tests `analyzeChordTones`, which sorts and deduplicates a quality's intervals, gives
 * each one a semantic and per-tone flags, and derives chord-wide facts: the lowest interval
 * filling each role, the color intervals, and whether the chord is suspended, altered, dominant or
 * sparse. Out-of-range enum values are tested throughout and fall back to a fixed default.
 */
#include "tonquill/voicing/chord_tones.hpp"

#include <gtest/gtest.h>

namespace tonquill {
namespace {

// Builds a bare `ChordQuality`. The symbol defaults to empty, which the flag tests use to show
// which results come from intervals alone.
ChordQuality quality(std::vector<int> intervals, std::string symbol = "") {
    return ChordQuality{std::move(symbol), std::move(intervals)};
}

TEST(ChordTonesTest, SemanticIdsAndSets) {
    EXPECT_EQ(toneSemanticId(ToneSemantic::root), "root");
    EXPECT_EQ(toneSemanticId(ToneSemantic::sus4), "sus4");
    EXPECT_EQ(toneSemanticId(ToneSemantic::perfect5), "perfect5");
    EXPECT_EQ(toneSemanticId(ToneSemantic::flat7), "flat7");
    EXPECT_EQ(toneSemanticId(ToneSemantic::sharp9), "sharp9");
    EXPECT_EQ(toneSemanticId(ToneSemantic::thirteenth), "thirteenth");
    // Values 18 and 40 lie outside the named semantics and both read as "root".
    EXPECT_EQ(toneSemanticId(static_cast<ToneSemantic>(18)), "root");
    EXPECT_EQ(toneSemanticId(static_cast<ToneSemantic>(40)), "root");

    // Sweeps 0 to 40, beyond the named values. Guide semantics are exactly 1–4 and 8–10, color
    // semantics exactly 11–17, and every other value, including out-of-range ones, is in neither
    // set.
    for (int value = 0; value <= 40; ++value) {
        auto const semantic = static_cast<ToneSemantic>(value);
        bool const guide = (value >= 1 && value <= 4) || (value >= 8 && value <= 10);
        bool const color = value >= 11 && value <= 17;
        EXPECT_EQ(isGuideSemantic(semantic), guide) << value;
        EXPECT_EQ(isColorSemantic(semantic), color) << value;
    }
}

TEST(ChordTonesTest, LaneIds) {
    std::string_view const ids[] = {"bass",  "support-low", "guide-primary", "guide-secondary",
                                    "inner", "color",       "top",           "doubling"};
    // Lanes 0 to 7 map to the ids in order. Any other value, even 0xFFFFFFFF, reads as "inner".
    for (std::uint32_t lane = 0; lane < 8; ++lane) {
        EXPECT_EQ(styleLaneRoleId(static_cast<StyleLaneRole>(lane)), ids[lane]);
    }
    EXPECT_EQ(styleLaneRoleId(static_cast<StyleLaneRole>(9)), "inner");
    EXPECT_EQ(styleLaneRoleId(static_cast<StyleLaneRole>(0xFFFFFFFFu)), "inner");
}

TEST(ChordTonesTest, RecordsFollowTheContract) {
    // Each record keeps the contract tone's interval, semantic, category number and required flag.
    // In a dominant ninth the fifth has category 3 and is the only tone not required, while the
    // seventh has category 2.
    auto const records = toneRecordsFromContract(deriveVoicingSemanticContract(quality({0, 4, 7, 10, 14})));
    std::vector<ChordToneRecord> const expected{
        {0, ToneSemantic::root, 0, true},     {4, ToneSemantic::major3, 1, true},
        {7, ToneSemantic::perfect5, 3, false}, {10, ToneSemantic::flat7, 2, true},
        {14, ToneSemantic::ninth, 4, true},
    };
    EXPECT_EQ(records, expected);

    // An inserted root stands first.
    auto const rootless = toneRecordsFromContract(deriveVoicingSemanticContract(quality({4, 10})));
    ASSERT_EQ(rootless.size(), 3u);
    EXPECT_EQ(rootless[0], (ChordToneRecord{0, ToneSemantic::root, 0, true}));
}

// Unknown semantics 18 and 200 become root, but the record keeps the tone's own interval, category
// and required flag. An empty contract yields no records.
TEST(ChordTonesTest, RecordsReadUnknownSemanticsAsRoot) {
    VoicingSemanticContract contract;
    contract.tones = {{0, ToneSemantic::root, 0, true},
                      {4, static_cast<ToneSemantic>(18), 1, true},
                      {9, static_cast<ToneSemantic>(200), 2, false},
                      {14, ToneSemantic::ninth, 4, true}};
    auto const records = toneRecordsFromContract(contract);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1], (ChordToneRecord{4, ToneSemantic::root, 1, true}));
    EXPECT_EQ(records[2], (ChordToneRecord{9, ToneSemantic::root, 2, false}));
    EXPECT_EQ(records[3].semantic, ToneSemantic::ninth);
    EXPECT_TRUE(toneRecordsFromContract(VoicingSemanticContract{}).empty());
}

TEST(ChordTonesTest, IntervalSemanticsDifferFromTheContractOutsideTheUsualSet) {
    struct Case {
        int interval;
        ToneSemantic semantic;
    };
    Case const cases[] = {
        {0, ToneSemantic::root},        {2, ToneSemantic::sus2},        {3, ToneSemantic::minor3},
        {4, ToneSemantic::major3},      {5, ToneSemantic::sus4},        {6, ToneSemantic::flat5},
        {7, ToneSemantic::perfect5},    {8, ToneSemantic::sharp5},      {9, ToneSemantic::sixth},
        {10, ToneSemantic::flat7},      {11, ToneSemantic::major7},     {13, ToneSemantic::flat9},
        {14, ToneSemantic::ninth},      {15, ToneSemantic::sharp9},     {17, ToneSemantic::eleventh},
        {18, ToneSemantic::sharp11},    {20, ToneSemantic::flat13},     {21, ToneSemantic::thirteenth},
        // By remainder: only ninths, elevenths and thirteenths; the rest read as fifths.
        {1, ToneSemantic::perfect5},    {12, ToneSemantic::perfect5},   {16, ToneSemantic::perfect5},
        {19, ToneSemantic::perfect5},   {22, ToneSemantic::perfect5},   {24, ToneSemantic::perfect5},
        {26, ToneSemantic::ninth},      {29, ToneSemantic::eleventh},   {33, ToneSemantic::thirteenth},
        {-10, ToneSemantic::perfect5},  {-3, ToneSemantic::perfect5},   {-12, ToneSemantic::perfect5},
    };
    for (Case const& c : cases) {
        // Each case analyses a one-interval quality with no symbol. For intervals outside the
        // usual set, the expected values follow the remainder mod 12: 26, 29 and 33 leave 2, 5 and
        // 9 and read as ninth, eleventh and thirteenth. 24 leaves 0 yet reads as a fifth, not a
        // root, and negative intervals read as fifths.
        auto const analysis = analyzeChordTones(quality({c.interval}), "");
        ASSERT_EQ(analysis.tones.size(), 1u);
        EXPECT_EQ(analysis.tones[0].semantic, c.semantic) << "interval " << c.interval;
    }
}

// A plain major triad has no sixth, seventh or color tones and is marked sparse, with the third
// serving as both `third` and `thirdOrSuspension`.
TEST(ChordTonesTest, TriadAnalysis) {
    auto const analysis = analyzeChordTones(quality({0, 4, 7}, "maj"), "maj");
    ASSERT_EQ(analysis.tones.size(), 3u);
    EXPECT_EQ(analysis.thirdOrSuspension, 4);
    EXPECT_EQ(analysis.third, 4);
    EXPECT_EQ(analysis.fifth, 7);
    EXPECT_EQ(analysis.seventh, std::nullopt);
    EXPECT_EQ(analysis.sixth, std::nullopt);
    EXPECT_TRUE(analysis.colorIntervals.empty());
    EXPECT_TRUE(analysis.sparse);
    EXPECT_FALSE(analysis.dominant);
    EXPECT_FALSE(analysis.suspended);
    EXPECT_FALSE(analysis.altered);
}

TEST(ChordTonesTest, ToneFlags) {
    // The input is unsorted and lists 4 twice. The analysis yields seven tones in ascending order
    // with one 4. Per the next test, the first flag is the avoid flag and is set only on the
    // eleventh. `colorIntervals` holds the three tensions 14, 17 and 21.
    auto const analysis = analyzeChordTones(quality({21, 0, 4, 17, 7, 10, 14, 4}), "13");
    std::vector<AnalyzedTone> const expected{
        {0, ToneSemantic::root, false, false, false, false},
        {4, ToneSemantic::major3, false, false, true, false},
        {7, ToneSemantic::perfect5, false, false, false, false},
        {10, ToneSemantic::flat7, false, false, true, true},
        {14, ToneSemantic::ninth, false, true, false, true},
        {17, ToneSemantic::eleventh, true, true, false, true},
        {21, ToneSemantic::thirteenth, false, true, false, true},
    };
    EXPECT_EQ(analysis.tones, expected);
    EXPECT_EQ(analysis.colorIntervals, (std::vector<int>{14, 17, 21}));
    EXPECT_EQ(analysis.seventh, 10);
    EXPECT_TRUE(analysis.dominant);
    EXPECT_FALSE(analysis.sparse);
}

// The eleventh at 17 is avoided over a major third (4) but not over a minor third (3). The
// eleventh an octave higher, at 29, is never avoided.
TEST(ChordTonesTest, EleventhIsAnAvoidToneOnlyOverAMajorThird) {
    auto const major = analyzeChordTones(quality({0, 4, 7, 10, 17}), "");
    auto const minor = analyzeChordTones(quality({0, 3, 7, 10, 17}), "");
    EXPECT_TRUE(major.tones.back().avoid);
    EXPECT_FALSE(minor.tones.back().avoid);
    EXPECT_EQ(minor.tones.back().semantic, ToneSemantic::eleventh);
    // Only interval 17 is avoided, not a higher eleventh.
    EXPECT_FALSE(analyzeChordTones(quality({0, 4, 29}), "").tones.back().avoid);
}

TEST(ChordTonesTest, ChordWideFlags) {
    struct Case {
        std::vector<int> intervals;
        std::string symbol;
        bool suspended, altered, dominant, sparse;
    };
    // Altered comes from a b9 (13), #5 (8), #9 (15), #11 (18) or b13 (20), or from the symbol
    // "7alt", but not "7ALT", so the symbol match is case-sensitive. Dominant needs a major third
    // with a flat seventh: m7 and {0, 10} are not dominant. The duplicated {0, 4, 4, 7, 7, 7}
    // holds three distinct tones and is sparse like a triad, and the empty quality is sparse too.
    Case const cases[] = {
        {{0, 4, 7, 10, 13}, "7b9", false, true, true, false},
        {{0, 4, 8, 10}, "7#5", false, true, true, false},
        {{0, 4, 7, 10}, "7alt", false, true, true, false},
        {{0, 4, 7, 10}, "7ALT", false, false, true, false},
        {{0, 4, 7, 10}, "", false, false, true, false},
        {{0, 4, 7, 10, 15}, "", false, true, true, false},
        {{0, 4, 7, 10, 18}, "", false, true, true, false},
        {{0, 4, 7, 10, 20}, "", false, true, true, false},
        {{0, 2, 7}, "sus2", true, false, false, true},
        {{0, 5, 7}, "sus4", true, false, false, true},
        {{0, 4, 7, 14}, "add9", false, false, false, false},
        {{0, 3, 7, 10}, "m7", false, false, false, false},
        {{0, 10}, "", false, false, false, true},
        {{0, 4, 4, 7, 7, 7}, "", false, false, false, true},
        {{}, "", false, false, false, true},
    };
    for (Case const& c : cases) {
        // Labels each row with its intervals and symbol, so a failing flag names its case.
        SCOPED_TRACE(testing::PrintToString(c.intervals) + " " + c.symbol);
        auto const analysis = analyzeChordTones(quality(c.intervals), c.symbol);
        EXPECT_EQ(analysis.suspended, c.suspended);
        EXPECT_EQ(analysis.altered, c.altered);
        EXPECT_EQ(analysis.dominant, c.dominant);
        EXPECT_EQ(analysis.sparse, c.sparse);
    }
}

TEST(ChordTonesTest, LowestIntervalOfEachRoleWins) {
    // Both a suspension and a third: the suspension is first, the third is the third.
    auto const analysis = analyzeChordTones(quality({0, 2, 4, 6, 7, 9, 10, 11}), "");
    EXPECT_EQ(analysis.thirdOrSuspension, 2);
    EXPECT_EQ(analysis.third, 4);
    EXPECT_EQ(analysis.fifth, 6);
    EXPECT_EQ(analysis.sixth, 9);
    EXPECT_EQ(analysis.seventh, 10);

    // Repeated 0 and 4 collapse, leaving three tones with 4 in the middle.
    auto const duplicates = analyzeChordTones(quality({0, 4, 4, 7, 0}), "");
    ASSERT_EQ(duplicates.tones.size(), 3u);
    EXPECT_EQ(duplicates.tones[1].interval, 4);
}

TEST(ChordTonesTest, ChordOverloadUsesTheQualitySymbolNotTheText) {
    // The chord is built from root 9, the quality, a bass of `PitchClass{2}` and its text. The
    // altered flag follows the quality symbol "7alt" even though the text reads "A7". After the
    // swap, the text "A7alt" with symbol "7" gives no altered flag.
    Chord chord{9, quality({0, 4, 7, 10}, "7alt"), PitchClass{2}, "A7"};
    EXPECT_TRUE(analyzeChordTones(chord).altered);
    chord.quality.symbol = "7";
    chord.text = "A7alt";
    EXPECT_FALSE(analyzeChordTones(chord).altered);
}

}  // namespace
}  // namespace tonquill
