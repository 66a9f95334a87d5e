/*
 * Checks the voicer port options and the session memory of a solve. It covers when a weighted rule
 * counts for a style, equality of options (a NaN field makes even a copy unequal), and that
 * assignVoicerPortRules copies only the rule fields. The fixture records a solve through
 * updateVoicerPortSession. Later calls to voicerPortReusablePrefix compare new chords, fixed
 * voicings and options against that record to find how many leading chords can be kept.
 */
#include "tonquill/voicing/solver/base/options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tonquill {
namespace {

// The values automatic voice leading uses for a closed segment around the anchor 48, 52, 55.
VoicerPortOptions closedOptions() {
    // Every field that the equality test changes starts from these values, so each change there
    // has to differ from what is set here.
    VoicerPortOptions o;
    o.lowestOctave = -2;
    o.highestOctave = 1;
    o.allowBassChanges = false;
    o.allowDoubling = true;
    o.minNotes = 3;
    o.maxNotes = 3;
    o.minSpan = 0;
    o.maxSpan = 127;
    o.top = 59;
    o.middle = 52;
    o.bottom = 43;
    o.targetNotes = 3;
    o.middleScale = 2.0;
    o.bottomScale = 1.5;
    o.topScale = 1.0;
    o.style = VoicingStyle::Closed;
    o.staticTopRule = {-3.0, 0xFF};
    o.lowIntervalRule = {-25.0, 0x2C};
    o.lowIntervalMin = 5;
    // The cases in the rule test fit a mask selecting a style by bit 1 << style, so mask 0x00
    // leaves each feature weight inactive for every style even though its weight is 1.0.
    for (auto& weight : o.featureWeights) weight = {1.0, 0x00};
    return o;
}

// A failed parse records a non-fatal failure naming the text and returns a default Chord, so the
// remaining checks of a test still run.
Chord chord(char const* text) {
    auto parsed = Chord::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Chord{});
}

// A rule is active only when its weight compares unequal to zero and its mask holds the style's
// bit. NaN counts as a weight (NaN != 0), while -0.0 does not. Example: mask 0x2C has bit 0x04, so
// style 2 is active, but it lacks 0x02, so style 1 is not. Styles 8 and 255 lie past an 8-bit
// mask, so even 0xFF selects neither.
TEST(VoicerPortRuleTest, RuleCountsOnlyWithWeightAndSelectedStyle) {
    struct Case {
        VoicerPortRule rule;
        int style;
        bool active;
    };
    Case const cases[] = {
        {{-3.0, 0xFF}, 0, true},    {{0.0, 0xFF}, 0, false},  {{-25.0, 0x2C}, 2, true},
        {{-25.0, 0x2C}, 1, false},  {{-22.0, 0x10}, 4, true}, {{-22.0, 0x10}, 5, false},
        {{1.0, 0x80}, 7, true},     {{1.0, 0xFF}, 8, false},  {{1.0, 0xFF}, 255, false},
        {{-0.0, 0xFF}, 3, false},   {{std::nan(""), 0x01}, 0, true},
    };
    for (auto const& c : cases) {
        auto const style = static_cast<VoicingStyle>(c.style);
        EXPECT_EQ(voicerPortRuleActive(c.rule, style), c.active) << "weight " << c.rule.weight << " style " << c.style;
    }
    // A mask selects a style by the style's own bit; a value past the byte's bits has none.
    EXPECT_TRUE(voicerPortMaskSelects(voicingStyleBit(VoicingStyle::KennyBarron), VoicingStyle::KennyBarron));
    EXPECT_FALSE(voicerPortMaskSelects(0xFF & ~voicingStyleBit(VoicingStyle::KennyBarron), VoicingStyle::KennyBarron));
    // Style 200 has no bit inside a byte, so a full mask still does not select it.
    EXPECT_FALSE(voicerPortMaskSelects(0xFF, static_cast<VoicingStyle>(200)));
}

// Each entry changes exactly one field of closedOptions. Entries 0 to 15 touch the plain fields up
// to style, and from staticTopRule on they touch rule weights, masks and their limits. topScale is
// set to NaN, which compares unequal to 1.0 like any other new value.
TEST(VoicerPortOptionsTest, AnySingleFieldChangeMakesOptionsUnequal) {
    std::vector<std::function<void(VoicerPortOptions&)>> const changes = {
        [](auto& o) { o.lowestOctave = -3; },
        [](auto& o) { o.highestOctave = 2; },
        [](auto& o) { o.allowBassChanges = true; },
        [](auto& o) { o.allowDoubling = false; },
        [](auto& o) { o.minNotes = 2; },
        [](auto& o) { o.maxNotes = 4; },
        [](auto& o) { o.minSpan = 1; },
        [](auto& o) { o.maxSpan = 126; },
        [](auto& o) { o.top = 60; },
        [](auto& o) { o.middle = 53; },
        [](auto& o) { o.bottom = 42; },
        [](auto& o) { o.targetNotes = 4; },
        [](auto& o) { o.middleScale = 2.5; },
        [](auto& o) { o.bottomScale = 1.0; },
        [](auto& o) { o.topScale = std::numeric_limits<double>::quiet_NaN(); },
        [](auto& o) { o.style = VoicingStyle::Shell; },
        [](auto& o) { o.staticTopRule.weight = -2.0; },
        [](auto& o) { o.staticTopRule.styleMask = 0x7F; },
        [](auto& o) { o.staticBassRule = {-12.0, 0xFF}; },
        [](auto& o) { o.bassOctaveJumpRule.styleMask = 1; },
        [](auto& o) { o.closedTopGapRule.weight = -5.0; },
        [](auto& o) { o.closedTopGapLimit = 5; },
        [](auto& o) { o.lowIntervalRule.styleMask = 0x2D; },
        [](auto& o) { o.lowIntervalMin = 4; },
        [](auto& o) { o.splitFifthRule.weight = -18.0; },
        [](auto& o) { o.splitFifthCeiling = 62; },
        [](auto& o) { o.lowClusterRule.weight = -18.0; },
        [](auto& o) { o.lowClusterMinGap = 3; },
        [](auto& o) { o.lowClusterCeiling = 60; },
        [](auto& o) { o.lowTensionRule.weight = -8.0; },
        [](auto& o) { o.lowTensionVoices = 2; },
        [](auto& o) { o.nonRootBassRule.weight = -1.5; },
        [](auto& o) { o.bassIntervalRule.weight = -4.0; },
        [](auto& o) { o.bassFifthFactor = 1.0; },
        [](auto& o) { o.bassSeventhFactor = 4.0; },
        [](auto& o) { o.bassOtherFactor = 4.0; },
        [](auto& o) { o.highNonRootBassRule.weight = -5.0; },
        [](auto& o) { o.nonRootBassHeadroom = 7; },
        [](auto& o) { o.lowRootBassRule.weight = -6.0; },
        [](auto& o) { o.wideSpanRule.weight = -1.0; },
        [](auto& o) { o.wideSpanLimit = 13; },
        [](auto& o) { o.topGapRule.weight = -2.0; },
        [](auto& o) { o.topGapLimit = 5; },
        [](auto& o) { o.featureWeights[11].weight = 0.5; },
        [](auto& o) { o.featureWeights[0].styleMask = 0x01; },
    };
    VoicerPortOptions const base = closedOptions();
    // Two separate builds compare equal because base holds no NaN. Otherwise this and every later
    // unequal check would say nothing.
    EXPECT_TRUE(base == closedOptions());
    // Changes from this one on touch the rules, which assignVoicerPortRules carries and nothing else.
    constexpr std::size_t kFirstRuleChange = 16;
    // Example: change 16 sets staticTopRule.weight, so the assigned options take it and equal
    // changed. Change 15 sets style, which assignVoicerPortRules leaves alone, so the assigned
    // options stay equal to base.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        VoicerPortOptions changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed == base) << "change " << i;
        VoicerPortOptions assigned = base;
        assignVoicerPortRules(assigned, changed);
        EXPECT_EQ(assigned == changed, i >= kFirstRuleChange) << "change " << i;
        EXPECT_EQ(assigned == base, i < kFirstRuleChange) << "change " << i;
    }
}

// The equality works field by field with floating comparison, and NaN != NaN, so a NaN feature
// weight makes an exact copy compare unequal.
TEST(VoicerPortOptionsTest, NanMakesEvenACopyUnequal) {
    VoicerPortOptions o = closedOptions();
    o.featureWeights[3].weight = std::numeric_limits<double>::quiet_NaN();
    VoicerPortOptions const copy = o;
    EXPECT_FALSE(copy == o);
}

class VoicerPortSessionTest : public ::testing::Test {
protected:
    // Records a solve of `chords` as the solver would: one list and row per chord.
    void solve(std::vector<Chord> const& chords, VoicerPortOptions const& options, FixedVoicings const& fixed) {
        // Each chord gets one candidate at pitch 60 + i and a score of -i. Its back pointer is -1
        // for the first chord and 0 after, naming the previous chord's only candidate.
        std::vector<SharedCandidateList> lists;
        std::vector<std::vector<double>> scores;
        std::vector<std::vector<std::int32_t>> back;
        for (std::size_t i = 0; i < chords.size(); ++i) {
            lists.push_back(std::make_shared<std::vector<CandidateVoicing> const>(1, CandidateVoicing{60 + int(i)}));
            scores.push_back({-1.0 * double(i)});
            back.push_back({i == 0 ? -1 : 0});
        }
        updateVoicerPortSession(session, chords, options, fixed, std::move(lists), std::move(scores), std::move(back));
    }

    VoicerPortSessionState session;
    // Each test starts from a default session and this four-chord run, parsed once per test.
    std::vector<Chord> const run{chord("C"), chord("Am7"), chord("Dm7"), chord("G7")};
};

// The cache is created on the first voicerPortSessionCaches call and the same object is returned
// after that. A state that has never recorded a solve is invalid and offers no reusable prefix.
TEST_F(VoicerPortSessionTest, FreshStateReusesNothingAndGetsCachesOnce) {
    EXPECT_FALSE(session.valid);
    EXPECT_EQ(session.cache, nullptr);
    EXPECT_EQ(voicerPortReusablePrefix(session, run, closedOptions(), {}), 0u);
    VoicerPortCacheState& caches = voicerPortSessionCaches(session);
    ASSERT_NE(session.cache, nullptr);
    EXPECT_EQ(&voicerPortSessionCaches(session), &caches);
    EXPECT_EQ(caches.candidates.capacity(), 256u);
    EXPECT_EQ(caches.roughness.capacity(), 4096u);
}

// Recording keeps the existing cache object. It stores the normalized symbols ("C" becomes "Cmaj")
// and an empty fixed list stored as one empty entry per chord.
TEST_F(VoicerPortSessionTest, UpdateRecordsTheSolveAndKeepsTheCache) {
    auto const* caches = &voicerPortSessionCaches(session);
    solve(run, closedOptions(), {});
    EXPECT_TRUE(session.valid);
    EXPECT_TRUE(session.options == closedOptions());
    EXPECT_EQ(session.chordSymbols, (std::vector<std::string>{"Cmaj", "Am7", "Dm7", "G7"}));
    EXPECT_EQ(session.fixedChords, FixedVoicings(4));
    EXPECT_EQ(session.candidates.size(), 4u);
    EXPECT_EQ(session.scores.size(), 4u);
    EXPECT_EQ(session.backPointers[0], std::vector<std::int32_t>{-1});
    EXPECT_EQ(session.cache.get(), caches);
}

TEST_F(VoicerPortSessionTest, PrefixCoversExactlyTheUnchangedLeadingChords) {
    // In the recorded solve, chords 0 and 3 carry fixed voicings. Clearing or changing those
    // entries must therefore cut the prefix.
    FixedVoicings const fixed{std::vector<int>{48, 52, 55}, std::nullopt, std::nullopt,
                                        std::vector<int>{43, 53, 59}};
    solve(run, closedOptions(), fixed);

    auto with = [&](std::size_t k, char const* text) {
        auto chords = run;
        chords[k] = chord(text);
        return chords;
    };
    auto fixedWith = [&](std::size_t k, std::optional<std::vector<int>> voicing) {
        auto changed = fixed;
        changed[k] = std::move(voicing);
        return changed;
    };
    auto appended = run;
    appended.push_back(chord("C"));
    auto appendedFixed = fixed;
    appendedFixed.push_back(std::nullopt);
    auto otherOptions = closedOptions();
    // Flipping one mask bit makes the options unequal. Any difference in options discards the
    // whole record.
    otherOptions.lowIntervalRule.styleMask ^= 0x01;

    struct Case {
        char const* name;
        std::vector<Chord> chords;
        FixedVoicings fixed;
        VoicerPortOptions options;
        std::size_t prefix;
    };
    // The prefix counts the leading chords whose symbol and fixed voicing match the record, capped
    // by both lengths. Appending keeps all 4, shortening to two gives 2, and a change at chord k
    // gives k. Leaving the fixed list empty gives 0 because recorded chord 0 was fixed to 48, 52,
    // 55.
    std::vector<Case> const cases = {
        {"same run", run, fixed, closedOptions(), 4},
        {"one mask bit changed", run, fixed, otherOptions, 0},
        {"chord appended", appended, appendedFixed, closedOptions(), 4},
        {"run shortened", {run[0], run[1]}, {fixed[0], fixed[1]}, closedOptions(), 2},
        {"symbol of chord 2 changed", with(2, "D7"), fixed, closedOptions(), 2},
        {"slash bass on chord 0", with(0, "C/E"), fixed, closedOptions(), 0},
        {"fixed voicing of chord 3 changed", run, fixedWith(3, std::vector<int>{43, 53, 59, 62}), closedOptions(), 3},
        {"chord 1 became fixed", run, fixedWith(1, std::vector<int>{45, 48, 52, 55}), closedOptions(), 1},
        {"fixed list left empty", run, {}, closedOptions(), 0},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(voicerPortReusablePrefix(session, c.chords, c.options, c.fixed), c.prefix) << c.name;
    }
}

// C#m7 and Dbm7 count as the same chord, so the match at chord 0 holds for either spelling. F#7
// and Gbmaj7 differ, which stops the prefix at 1.
TEST_F(VoicerPortSessionTest, SpellingsWithTheSameFlatSymbolCountAsUnchanged) {
    solve({chord("C#m7"), chord("F#7")}, closedOptions(), {});
    EXPECT_EQ(voicerPortReusablePrefix(session, {chord("Dbm7"), chord("Gb7")}, closedOptions(), {}), 2u);
    EXPECT_EQ(voicerPortReusablePrefix(session, {chord("Dbm7"), chord("Gbmaj7")}, closedOptions(), {}), 1u);
    // An empty fixed list equals one empty entry per chord.
    EXPECT_EQ(voicerPortReusablePrefix(session, {chord("C#m7"), chord("F#7")}, closedOptions(),
                                       FixedVoicings(2)),
              2u);
}

// Rows trimmed by hand cap the prefix at the shortest recorded row. Two score rows give 2 although
// three fixed entries and four candidate lists remain, and no candidate lists gives 0.
TEST_F(VoicerPortSessionTest, HandFilledMemoryWithShortRowsIsNeverReadPastItsEnd) {
    solve(run, closedOptions(), {});
    session.scores.resize(2);
    session.fixedChords.resize(3);
    EXPECT_EQ(voicerPortReusablePrefix(session, run, closedOptions(), {}), 2u);
    session.candidates.clear();
    EXPECT_EQ(voicerPortReusablePrefix(session, run, closedOptions(), {}), 0u);
}

}  // namespace
}  // namespace tonquill
