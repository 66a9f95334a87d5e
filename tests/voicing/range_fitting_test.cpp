#include "tonquill/voicing/range_fitting.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using Midi = std::vector<int>;

Voicing voicingOf(Midi const& midi) {
    Voicing v;
    for (int m : midi) v.notes.push_back(Note::fromMidi(m));
    return v;
}

struct FitCase {
    char const* what;
    Midi input;
    RangePreset preset;
    Midi expected;
};

TEST(FitToRange, MovesWholeVoicingsByOctaves) {
    FitCase const cases[] = {
        {"inside stays", {60, 64, 67}, {48, 84, 66}, {60, 64, 67}},
        {"lowering step", {60, 67, 76}, {46, 70, 58}, {48, 55, 64}},
        {"raising step", {30, 41, 50}, {40, 76, 58}, {42, 53, 62}},
        {"wider than window: refinement goes up once", {30, 50, 70}, {40, 76, 58}, {42, 62, 82}},
        {"no move lowers the overflow", {40, 60, 80}, {46, 70, 58}, {40, 60, 80}},
        {"equal overflow, nearer centre wins", {50, 75}, {55, 70, 70}, {50, 75}},
        // Far below a high window: raising stops after 12 moves, refinement is bounded by MIDI 127.
        {"raising stops at 12 moves", {-200, -190}, {100, 1000, 500}, {-56, -46}},
        {"refinement never leaves 0-127", {0, 120}, {20, 100, 60}, {0, 120}},
        {"single note", {20}, {60, 72, 66}, {68}},
        {"empty", {}, {60, 72, 66}, {}},
    };
    for (FitCase const& c : cases) {
        SCOPED_TRACE(c.what);
        Voicing const input = voicingOf(c.input);
        Voicing const fitted = fitToRange(input, c.preset);
        EXPECT_EQ(fitted.toMidi(), c.expected);
        EXPECT_EQ(input.toMidi(), c.input) << "argument unchanged";
    }
}

TEST(FitToRange, LoweringStopsAfterTwelveMoves) {
    // Window far below: each step keeps lo >= min + 12, so only the move cap stops it.
    Voicing const v = voicingOf({1000, 1004});
    EXPECT_EQ(fitToRange(v, {-10000, -9000, -9500}).toMidi(), (Midi{856, 860}));
}

TEST(FitToRange, ExtremePresetValuesDoNotOverflow) {
    Voicing const v = voicingOf({60, 64, 67});
    EXPECT_EQ(fitToRange(v, {INT_MIN, INT_MAX, 0}).toMidi(), (Midi{60, 64, 67}));
    // Windows at the int32 ends: the capped raising and lowering steps run their 12 moves (they do
    // not look at 0-127), and refinement then finds no move that stays inside 0-127.
    EXPECT_EQ(fitToRange(v, {INT_MAX, INT_MAX, INT_MAX}).toMidi(), (Midi{204, 208, 211}));
    EXPECT_EQ(fitToRange(v, {INT_MIN, INT_MIN, INT_MIN}).toMidi(), (Midi{-84, -80, -77}));
    EXPECT_EQ(fitToRange(v, {INT_MIN, INT_MIN + 5, 0}).toMidi(), (Midi{-84, -80, -77}));
}

TEST(FitToRange, KeepsShapeAndPitchClasses) {
    Voicing const v = voicingOf({43, 52, 60, 67, 71, 76});
    for (RangePreset const preset : {RangePreset{36, 60, 48}, RangePreset{60, 96, 78}, RangePreset{0, 40, 20},
                                     RangePreset{90, 127, 110}}) {
        Midi const fitted = fitToRange(v, preset).toMidi();
        ASSERT_EQ(fitted.size(), 6u);
        int const move = fitted.front() - 43;
        EXPECT_EQ(move % 12, 0);
        for (std::size_t i = 0; i < fitted.size(); ++i) EXPECT_EQ(fitted[i], v.notes[i].midi() + move);
    }
}

}  // namespace
}  // namespace tonquill
