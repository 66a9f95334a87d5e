/*
 * Tests deriveVoicingShape, which turns a chord's intervals above its root into a style's
 * ascending list of semitone offsets, or throws runtime_error when a style finds no plan. It also
 * tests memoizedVoicingShape, a per-thread memo of those shapes that clearVoicingShapeMemo empties
 * and voicingShapeMemoSize counts. Voicing::generate also adds to that memo. Finally it tests
 * styleVoicePolicy, a per-style column of limits, weights and flags. expectShapes and the
 * worked-example table compare derived shapes case by case. Other tests check that shapes are
 * ascending and that the memo agrees with derivation, error message included.
 */
#include "tonquill/voicing/voicing_shape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing.hpp"

namespace tonquill {
namespace {

using S = VoicingStyle;

struct ShapeCase {
    S style;
    std::vector<int> intervals;
    std::vector<int> expected;
};

std::string describe(ShapeCase const& c) {
    return std::string(voicingStyleId(c.style)) + " " + testing::PrintToString(c.intervals);
}

// Each case gets its own trace. A thrown exception counts as a failure of that case, so the
// remaining cases still run.
void expectShapes(std::vector<ShapeCase> const& cases) {
    for (ShapeCase const& c : cases) {
        SCOPED_TRACE(describe(c));
        try {
            EXPECT_EQ(deriveVoicingShape(c.style, c.intervals), c.expected);
        } catch (std::exception const& e) {
            ADD_FAILURE() << "threw " << e.what();
        }
    }
}

TEST(VoicingShapeTest, ClosedPlaysTheIntervalsAsTheyAre) {
    // Closed sorts and deduplicates the intervals ({7, 0, 4, 4} becomes {0, 4, 7}), turns an empty
    // list into {0}, and keeps negative, wide and rootless intervals as given.
    expectShapes({
        {S::Closed, {0, 4, 7, 10, 14}, {0, 4, 7, 10, 14}},
        {S::Closed, {}, {0}},
        {S::Closed, {7, 0, 4, 4}, {0, 4, 7}},
        {S::Closed, {0, 4, 7, 21}, {0, 4, 7, 21}},
        {S::Closed, {4, 10}, {4, 10}},
        {S::Closed, {-12, 0}, {-12, 0}},
    });
}

TEST(VoicingShapeTest, ShellKeepsRootGuideAndOneColour) {
    // In these cases the fifth is dropped and a suspension replaces the third ({0, 4, 5, 7, 10}
    // gives {0, 5, 10}). A missing root is added ({4, 10} gives {0, 4, 10}), and a bare fifth
    // leaves only {0}.
    expectShapes({
        {S::Shell, {0, 4, 7}, {0, 4}},
        {S::Shell, {0, 4, 7, 10}, {0, 4, 10}},
        {S::Shell, {0, 4, 7, 9}, {0, 4, 9}},
        {S::Shell, {0, 4, 7, 9, 14}, {0, 4, 9, 14}},
        {S::Shell, {0, 4, 7, 14}, {0, 4, 14}},
        {S::Shell, {0, 5, 7, 10}, {0, 5, 10}},
        {S::Shell, {0, 4, 5, 7, 10}, {0, 5, 10}},
        {S::Shell, {0, 7}, {0}},
        {S::Shell, {}, {0}},
        {S::Shell, {0, 3, 7, 10, 11}, {0, 3, 11}},
        {S::Shell, {0, 4, 7, 10, 14, 21}, {0, 4, 10}},
        {S::Shell, {0, 4, 7, 9, 13, 15}, {0, 4, 9, 13}},
        {S::Shell, {0, 4, 7, 9, 15}, {0, 4, 9, 15}},
        {S::Shell, {0, 4, 7, 21, 17}, {0, 4, 17}},
        {S::Shell, {0, 4, 7, 20}, {0, 4, 20}},
        {S::Shell, {0, 2, 7}, {0, 2}},
        {S::Shell, {4, 10}, {0, 4, 10}},
    });
}

using Shape = std::vector<int>;

struct StyleRow {
    std::string chord;
    std::vector<int> intervals;
    // A none entry means the derivation is expected to throw for that style.
    std::array<std::optional<Shape>, 6> byStyle;  // closed .. kenny-barron; none means it throws
};

// The worked-example chords in every style: fixed rules for closed and shell, the first plan's
// stacked lanes elsewhere, plus the root above three-note chords for split, guide-color and
// kenny-barron.
TEST(VoicingShapeTest, WorkedExamplesAcrossStyles) {
    std::vector<StyleRow> const rows{
        {"C", {0, 4, 7},
         {Shape{0, 4, 7},
          Shape{0, 4},
          Shape{-12, 0, 4, 7, 12, 16},
          Shape{-12, -5, 4, 12},
          Shape{0, 4, 7, 12},
          Shape{0, 7, 16, 24}}},
        {"Cm", {0, 3, 7},
         {Shape{0, 3, 7},
          Shape{0, 3},
          Shape{-12, 0, 3, 7, 12, 15},
          Shape{-12, -5, 3, 12},
          Shape{0, 3, 7, 12},
          Shape{0, 7, 15, 24}}},
        {"Csus4", {0, 5, 7},
         {Shape{0, 5, 7},
          Shape{0, 5},
          Shape{-12, 0, 5, 7, 12, 17},
          Shape{-12, -5, 5, 12},
          Shape{0, 5, 7, 12},
          Shape{0, 7, 17, 24}}},
        {"C5", {0, 7},
         {Shape{0, 7},
          Shape{0},
          Shape{-12, 7, 12},
          Shape{-12, -5},
          Shape{0, 7},
          Shape{0, 7}}},
        {"C7", {0, 4, 7, 10},
         {Shape{0, 4, 7, 10},
          Shape{0, 4, 10},
          Shape{-12, 0, 4, 7, 10, 12},
          Shape{-12, -5, 4, 10},
          Shape{0, 4, 10, 16},
          Shape{0, 7, 16, 22}}},
        {"Cmaj7", {0, 4, 7, 11},
         {Shape{0, 4, 7, 11},
          Shape{0, 4, 11},
          Shape{-12, 0, 4, 7, 11, 12},
          Shape{-12, -5, 4, 11},
          Shape{0, 4, 11, 16},
          Shape{0, 7, 16, 23}}},
        {"Cm7", {0, 3, 7, 10},
         {Shape{0, 3, 7, 10},
          Shape{0, 3, 10},
          Shape{-12, 0, 3, 7, 10, 12},
          Shape{-12, -5, 3, 10},
          Shape{0, 3, 10, 15},
          Shape{0, 7, 15, 22}}},
        {"C6", {0, 4, 7, 9},
         {Shape{0, 4, 7, 9},
          Shape{0, 4, 9},
          Shape{-12, 0, 4, 7, 9, 12},
          Shape{-12, -5, 4, 9},
          Shape{0, 4, 9, 16},
          Shape{0, 7, 16, 21}}},
        {"C7sus4", {0, 5, 7, 10},
         {Shape{0, 5, 7, 10},
          Shape{0, 5, 10},
          Shape{-12, 0, 5, 7, 10, 12},
          Shape{-12, -5, 5, 10},
          Shape{0, 5, 10, 17},
          Shape{0, 7, 17, 22}}},
        {"Cm7b5", {0, 3, 6, 10},
         {Shape{0, 3, 6, 10},
          Shape{0, 3, 10},
          Shape{-12, 0, 3, 6, 10, 12},
          Shape{-12, -6, 3, 10},
          Shape{0, 3, 6, 10},
          Shape{0, 6, 15, 22}}},
        {"C7b5", {0, 4, 6, 10},
         {Shape{0, 4, 6, 10},
          Shape{0, 4, 10},
          Shape{-12, 0, 4, 6, 10, 12},
          Shape{-12, -6, 4, 10},
          Shape{0, 4, 6, 10},
          Shape{0, 6, 16, 22}}},
        {"Cadd9", {0, 4, 7, 14},
         {Shape{0, 4, 7, 14},
          Shape{0, 4, 14},
          Shape{-12, 0, 4, 7, 12, 14},
          Shape{-12, -5, 4, 14},
          Shape{0, 4, 7, 14},
          Shape{0, 7, 14, 16}}},
        {"C9", {0, 4, 7, 10, 14},
         {Shape{0, 4, 7, 10, 14},
          Shape{0, 4, 10},
          Shape{-12, 0, 4, 7, 10, 14},
          Shape{-12, -5, 4, 10, 14},
          Shape{0, 4, 7, 10, 14},
          Shape{0, 7, 14, 16, 22}}},
        {"C6/9", {0, 4, 7, 9, 14},
         {Shape{0, 4, 7, 9, 14},
          Shape{0, 4, 9, 14},
          Shape{-12, 0, 4, 7, 9, 14},
          Shape{-12, -5, 4, 9, 14},
          Shape{0, 4, 7, 9, 14},
          Shape{0, 7, 14, 16, 21}}},
        {"C13", {0, 4, 7, 10, 14, 21},
         {Shape{0, 4, 7, 10, 14, 21},
          Shape{0, 4, 10},
          Shape{-12, 4, 7, 10, 14, 21},
          Shape{-12, 2, 4, 10, 21},
          Shape{0, 4, 10, 14, 21},
          Shape{0, 7, 14, 16, 21, 22}}},
        {"C7b9#9", {0, 4, 7, 10, 13, 15},
         {Shape{0, 4, 7, 10, 13, 15},
          Shape{0, 4, 10},
          Shape{-12, 4, 7, 10, 13, 15},
          Shape{-12, 4, 10, 13, 15},
          Shape{0, 4, 10, 13, 15},
          Shape{0, 7, 13, 16, 22}}},
        {"Cm11", {0, 3, 7, 10, 14, 17},
         {Shape{0, 3, 7, 10, 14, 17},
          Shape{0, 3, 10},
          Shape{-12, 3, 7, 10, 14, 17},
          Shape{-12, 3, 10, 17, 26},
          Shape{0, 3, 10, 14, 17},
          Shape{0, 7, 14, 15, 17, 22}}},
        {"{0,4,14}", {0, 4, 14},
         {Shape{0, 4, 14},
          Shape{0, 4, 14},
          Shape{-12, 0, 4, 12, 14, 16},
          Shape{-12, 4, 14},
          Shape{0, 4, 14},
          Shape{0, 4, 14}}},
    };
    for (StyleRow const& row : rows) {
        // The column index is cast straight to a style, so columns follow the enum's values 0..5.
        for (std::size_t value = 0; value < row.byStyle.size(); ++value) {
            auto const style = static_cast<S>(value);
            SCOPED_TRACE(row.chord + " " + std::string(voicingStyleId(style)));
            std::optional<Shape> got;
            try {
                got = deriveVoicingShape(style, row.intervals);
            } catch (std::runtime_error const&) {
                got = std::nullopt;
            }
            EXPECT_EQ(got, row.byStyle[value]);
        }
    }
}

TEST(VoicingShapeTest, RootAboveOnlyForThreeDistinctTonesInsideTheOctave) {
    expectShapes({
        {S::Split, {0, 4, 7, 7}, {-12, -5, 4, 12}},
        {S::GuideColor, {7, 4, 0}, {0, 4, 7, 12}},
        {S::Split, {0, 4, 14}, {-12, 4, 14}},
        {S::Split, {0, 7}, {-12, -5}},
        {S::Anthem, {0, 4, 7}, {-12, 0, 4, 7, 12, 16}},
        {S::Closed, {0, 4, 7}, {0, 4, 7}},
    });
}

TEST(VoicingShapeTest, AnthemFallsBackWhenNoPlanExists) {
    expectShapes({
        // Two sevenths and no third: every anthem builder declines.
        {S::Anthem, {0, 9, 10}, {-12, 0, 9, 10, 12}},
        // Many tensions: upper ones fold down an octave, then fifths thin the list to six.
        {S::Anthem, {0, 13, 14, 15, 17, 18, 20, 21}, {-12, 3, 5, 9, 13, 14}},
        // Nothing to thin but the top.
        {S::Anthem, {0, 9, 10, 11, 13, 14, 15}, {-12, 3, 9, 10, 11, 13}},
    });
}

TEST(VoicingShapeTest, StylesWithoutAPlanThrow) {
    // static_cast<S>(7) lies outside the named styles and must throw the same message.
    for (S style : {S::Split, S::GuideColor, S::KennyBarron, static_cast<S>(7)}) {
        SCOPED_TRACE(static_cast<int>(style));
        // No third or suspension: no plan in any stage.
        try {
            deriveVoicingShape(style, {0, 9, 10});
            ADD_FAILURE() << "expected an error";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "No descriptor-based voicing plan available for style");
        }
    }
    // Closed, shell and anthem always give a shape.
    for (S style : {S::Closed, S::Shell, S::Anthem}) {
        // These three styles must return a shape even for an empty list or a chord with no third.
        EXPECT_NO_THROW(deriveVoicingShape(style, {0, 9, 10}));
        EXPECT_NO_THROW(deriveVoicingShape(style, {}));
    }
}

TEST(VoicingShapeTest, ShapesAreAscendingAndDistinct) {
    std::vector<std::vector<int>> const chords{
        {0, 4, 7},  {0, 3, 7},      {0, 4, 8},           {0, 3, 6, 9},        {0, 3, 6, 10},
        {0, 5, 7},  {0, 2, 7},      {0, 4, 7, 9, 14},    {0, 3, 7, 10, 14, 17}, {0, 4, 7, 10, 14, 18, 21},
        {0, 4, 10}, {0, 4, 7, 14},  {0, 4, 7, 10, 13, 15, 20}, {0, 7},       {0}};
    // Value 6 is one past the six named styles. Combinations that throw are skipped; every other
    // result is checked.
    for (int value = 0; value <= 6; ++value) {
        auto const style = static_cast<S>(value);
        for (auto const& intervals : chords) {
            SCOPED_TRACE(describe({style, intervals, {}}));
            std::vector<int> shape;
            try {
                shape = deriveVoicingShape(style, intervals);
            } catch (std::runtime_error const&) {
                continue;
            }
            ASSERT_FALSE(shape.empty());
            // adjacent_find with >= finds the first pair that does not rise, so finding none means
            // strictly ascending, and therefore distinct.
            EXPECT_TRUE(std::adjacent_find(shape.begin(), shape.end(),
                                           [](int a, int b) { return a >= b; }) == shape.end());
            if (style == S::Anthem) {
                EXPECT_LE(shape.size(), 6u);
            }
        }
    }
}

// The memo answers as the derivation does, through more qualities than it keeps, for lists longer
// than its slots hold, and with the derivation's error for a style without a plan.
TEST(VoicingShapeTest, MemoizedShapesMatchDerivedOnes) {
    // Twenty-four intervals, 0..23, longer than the memo's slots hold.
    std::vector<int> longList(24);
    for (int k = 0; k < 24; ++k) longList[static_cast<std::size_t>(k)] = k;
    std::vector<std::vector<int>> const chords{
        {0, 4, 7},  {0, 3, 7},     {0, 4, 8},        {0, 3, 6, 9},        {0, 3, 6, 10}, {0, 5, 7},
        {0, 2, 7},  {0, 4, 7, 9, 14}, {0, 3, 7, 10, 14, 17}, {0, 4, 7, 10, 14, 18, 21}, {0, 4, 10},
        {0, 9, 10}, {0, 7},        {0},              longList};
    // Three passes, so later passes read shapes the memo already stored rather than fresh
    // derivations.
    for (int pass = 0; pass < 3; ++pass) {
        for (int value = 0; value <= 6; ++value) {
            auto const style = static_cast<S>(value);
            for (auto const& intervals : chords) {
                SCOPED_TRACE(describe({style, intervals, {}}));
                std::optional<std::vector<int>> derived;
                try {
                    derived = deriveVoicingShape(style, intervals);
                } catch (std::runtime_error const& e) {
                    // When derivation throws, the memo must throw too, with the same message;
                    // returning a shape fails the case.
                    try {
                        static_cast<void>(memoizedVoicingShape(style, intervals));
                        ADD_FAILURE() << "expected an error";
                    } catch (std::runtime_error const& memoized) {
                        EXPECT_STREQ(memoized.what(), e.what());
                    }
                    continue;
                }
                // The span views the memo's storage and is copied into a vector before comparing.
                std::span<int const> const memoized = memoizedVoicingShape(style, intervals);
                EXPECT_EQ(std::vector<int>(memoized.begin(), memoized.end()), *derived);
            }
        }
    }
}

// A cold measurement clears the memo with its own hook: voicing a chord fills it, the hook empties
// it for the calling thread only, and shapes derived afresh afterwards are still the right ones.
TEST(VoicingShapeTest, ClearingTheMemoStartsTheThreadAfresh) {
    std::vector<std::vector<int>> const chords{{0, 4, 7}, {0, 3, 7, 10}, {0, 4, 7, 11, 14}};
    clearVoicingShapeMemo();
    EXPECT_EQ(voicingShapeMemoSize(), 0u);

    // Voicing a Dm7 goes through the memo and adds exactly one entry.
    static_cast<void>(Voicing::generate(*Chord::parse("Dm7"), S::Closed, 4, {}));
    EXPECT_EQ(voicingShapeMemoSize(), 1u);
    // Two passes over three Anthem chords add three entries, not six, because the second pass
    // finds them stored.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto const& intervals : chords) static_cast<void>(memoizedVoicingShape(S::Anthem, intervals));
    }
    EXPECT_EQ(voicingShapeMemoSize(), 1u + chords.size());

    std::size_t otherThread = 0;
    // The other thread fills and clears its own memo only. Its size drops to 0 while the main
    // thread still holds four entries.
    std::thread([&] {
        static_cast<void>(memoizedVoicingShape(S::Shell, chords[1]));
        clearVoicingShapeMemo();
        otherThread = voicingShapeMemoSize();
    }).join();
    EXPECT_EQ(otherThread, 0u);
    EXPECT_EQ(voicingShapeMemoSize(), 1u + chords.size());

    // After clearing, shapes derived afresh must match deriveVoicingShape, and the memo then holds
    // one entry per chord.
    clearVoicingShapeMemo();
    EXPECT_EQ(voicingShapeMemoSize(), 0u);
    for (auto const& intervals : chords) {
        std::span<int const> const memoized = memoizedVoicingShape(S::Anthem, intervals);
        EXPECT_EQ(std::vector<int>(memoized.begin(), memoized.end()), deriveVoicingShape(S::Anthem, intervals));
    }
    EXPECT_EQ(voicingShapeMemoSize(), chords.size());
}

// Spot-checks selected limits, weights and flags of each style's column, with open holding the
// KennyBarron column.
TEST(StyleVoicePolicyTest, ColumnsOfTheTable) {
    StyleVoicePolicy const closed = styleVoicePolicy(S::Closed);
    EXPECT_EQ(closed.limits[0], 24);
    EXPECT_EQ(closed.limits[1], 58);
    EXPECT_EQ(closed.limits[16], 12);
    EXPECT_DOUBLE_EQ(closed.weights[0], 1.2);
    EXPECT_DOUBLE_EQ(closed.weights[19], 0.5);
    EXPECT_DOUBLE_EQ(closed.weights[23], 0.6);
    EXPECT_EQ(closed.flags, (std::array<bool, 3>{false, false, true}));

    StyleVoicePolicy const shell = styleVoicePolicy(S::Shell);
    EXPECT_EQ(shell.limits[4], 81);
    EXPECT_EQ(shell.limits[7], 4);
    EXPECT_DOUBLE_EQ(shell.weights[3], 0.7);
    EXPECT_DOUBLE_EQ(shell.weights[19], 8.0);

    StyleVoicePolicy const split = styleVoicePolicy(S::Split);
    EXPECT_EQ(split.limits[1], 50);
    EXPECT_EQ(split.limits[15], 3);
    EXPECT_DOUBLE_EQ(split.weights[11], 3.25);
    EXPECT_EQ(split.flags, (std::array<bool, 3>{true, false, true}));

    StyleVoicePolicy const open = styleVoicePolicy(S::KennyBarron);
    EXPECT_EQ(open.limits[0], 28);
    EXPECT_EQ(open.limits[10], 7);
    EXPECT_DOUBLE_EQ(open.weights[0], 1.7);
    EXPECT_DOUBLE_EQ(open.weights[2], 1.1);
    EXPECT_DOUBLE_EQ(open.weights[14], 1.3);
    EXPECT_EQ(open.flags, (std::array<bool, 3>{true, true, true}));

    StyleVoicePolicy const guide = styleVoicePolicy(S::GuideColor);
    EXPECT_DOUBLE_EQ(guide.weights[0], 1.8);
    EXPECT_DOUBLE_EQ(guide.weights[13], 2.0);
    EXPECT_EQ(styleVoicePolicy(S::Anthem).limits[1], 52);
}

TEST(StyleVoicePolicyTest, OutOfRangeStylesShareTheLastColumn) {
    // kVoicingStyleCount and 200 both fall outside the named styles and must get the same column.
    // The loop below shows that column differs from every named style's.
    StyleVoicePolicy const other = styleVoicePolicy(static_cast<S>(kVoicingStyleCount));
    EXPECT_EQ(other, styleVoicePolicy(static_cast<S>(200)));
    EXPECT_EQ(other.limits[1], 60);
    EXPECT_EQ(other.limits[6], 10);
    EXPECT_EQ(other.limits[16], 15);
    EXPECT_DOUBLE_EQ(other.weights[14], 1.8);
    EXPECT_DOUBLE_EQ(other.weights[19], 7.0);
    EXPECT_EQ(other.flags, (std::array<bool, 3>{false, false, true}));
    for (std::size_t value = 0; value < kVoicingStyleCount; ++value) {
        EXPECT_NE(styleVoicePolicy(static_cast<S>(value)), other) << value;
    }
}

}  // namespace
}  // namespace tonquill
