/*
 * Tests Voicing generation from a chord, style, octave and options: worked MIDI examples per
 * style, rotation and pitch-class inversions, slash and dropped basses, error passthrough,
 * canonical placement, the manual inversion limit, the value helpers, and the detail MIDI-list
 * steps that generation is built on. Extreme integer inputs must collapse onto clamped plain
 * requests with every note in 0..127. A parameterised property test then runs every chord quality,
 * root, several inversions and slash basses through each style, checking order, range, duplicates,
 * kept pitch classes and the slash bass sitting alone at the bottom.
 */
#include "tonquill/voicing/voicing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/voicing/voicing_midi_list.hpp"
#include "tonquill/voicing/voicing_shape.hpp"
#include "voicing_test_support.hpp"

namespace tonquill {
namespace {

using test_support::chordOf;

using S = VoicingStyle;
using Midi = std::vector<int>;

// Built once from enum order; it also feeds the parameterised suite at the end, so a new style is
// tested everywhere.
std::vector<S> const kAllStyles = test_support::allVoicingStyles();

// Builds a chord straight from intervals without parsing a symbol, so tests can use qualities no
// symbol yields, such as {0, 4, 10} or intervals with no root class.
Chord chordFromIntervals(PitchClass root, std::vector<int> intervals, std::optional<PitchClass> bass = {}) {
    Chord chord;
    chord.root = root;
    chord.quality.intervals = std::move(intervals);
    chord.bass = bass;
    return chord;
}

// Parses the symbol, generates, and returns plain MIDI numbers for direct comparison with expected
// lists.
Midi generated(std::string_view chord, S style, int octave, VoicingOptions options = {}) {
    return Voicing::generate(chordOf(chord), style, octave, options).toMidi();
}

// Gives a nonnegative class even for negative input: pc(-1) is ((-1 % 12) + 12) % 12 = 11.
int pc(int midi) { return ((midi % 12) + 12) % 12; }

// Octaves and duplicates collapse, so two voicings compare by the classes they sound.
std::set<int> pitchClassesOf(Midi const& midi) {
    std::set<int> pcs;
    for (int m : midi) pcs.insert(pc(m));
    return pcs;
}

// ---- worked examples ------------------------------------------------------------------------

struct GenerateCase {
    char const* chord;
    S style;
    int octave;
    // Filled by aggregate order as {octaveShift, dropBass, inversion}, matching the fields printed
    // in the trace below.
    VoicingOptions options;
    Midi expected;
};

TEST(VoicingGenerate, WorkedExamples) {
    // Rows trace the rules: inversion 5 on a triad gives the same notes as 3, which equals root
    // position an octave up; Split triads use pitch-class inversions with a bass gap of 5; octave
    // 9 clamps to 7 (96 = 12 * (7 + 1)), octave 2 with shift -5 clamps to 0 (12), and octave 4
    // with shift 2 gives 6 (84).
    GenerateCase const cases[] = {
        // C major per style, root position.
        {"C", S::Closed, 4, {}, {60, 64, 67}},
        {"C", S::Shell, 4, {}, {60, 64}},
        {"C", S::Anthem, 4, {}, {48, 60, 64, 67, 72, 76}},
        {"C", S::Split, 4, {}, {48, 55, 64, 72}},
        {"C", S::GuideColor, 4, {}, {60, 64, 67, 72}},
        {"C", S::KennyBarron, 4, {}, {60, 67, 76, 84}},
        // Rotation inversions (closed).
        {"C", S::Closed, 4, {0, false, 1}, {64, 67, 72}},
        {"C", S::Closed, 4, {0, false, 2}, {67, 72, 76}},
        {"C", S::Closed, 4, {0, false, 3}, {72, 76, 79}},
        {"C", S::Closed, 4, {0, false, 5}, {72, 76, 79}},
        {"C", S::Closed, 4, {0, false, -1}, {55, 60, 64}},
        {"C", S::Closed, 4, {0, false, -3}, {48, 52, 55}},
        // Pitch-class inversions (split, three-note chord, bass gap 5).
        {"C", S::Split, 4, {0, false, 1}, {52, 60, 64, 67}},
        {"C", S::Split, 4, {0, false, -1}, {43, 48, 52, 55}},
        {"C", S::Split, 4, {0, false, 3}, {60, 67, 76, 84}},
        {"C", S::Split, 4, {0, false, -3}, {36, 43, 52, 60}},
        // Slash basses in closed style: chord tones, a tone outside the chord, a distance tie.
        {"C/G", S::Closed, 4, {}, {55, 60, 64}},
        {"C/E", S::Closed, 4, {}, {64, 67, 72}},
        {"C/Bb", S::Closed, 4, {}, {58, 64, 72}},
        {"C/F", S::Closed, 4, {}, {65, 72, 76}},
        {"C6/D", S::Closed, 4, {}, {62, 69, 72, 76}},
        // Slash bass outside the chord for anthem/split aims at 48 or above.
        {"C/Bb", S::Split, 4, {}, {46, 55, 60, 64}},
        // Drop bass, alone and under a slash bass.
        {"C", S::Closed, 4, {0, true, 0}, {48, 64, 67}},
        {"C/G", S::Closed, 4, {0, true, 0}, {43, 60, 64}},
        // Octave plus shift clamps to 0-7.
        {"C", S::Closed, 9, {}, {96, 100, 103}},
        {"C", S::Closed, 2, {-5, false, 0}, {12, 16, 19}},
        {"C", S::Closed, 4, {2, false, 0}, {84, 88, 91}},
        // Drop bass below MIDI 12 leaves the note where it is.
        {"C", S::Closed, 0, {0, true, -3}, {0, 4, 7}},
        // Final clamping to 0-127 may leave equal notes.
        {"C", S::Split, 0, {0, false, -3}, {0, 0, 4, 12}},
        {"C", S::KennyBarron, 7, {0, false, 4}, {108, 115, 124, 127}},
    };
    for (GenerateCase const& c : cases) {
        // Labels each row with chord, style id, octave, shift, inversion and the drop flag, since
        // the loop alone would hide which row failed.
        SCOPED_TRACE(std::string(c.chord) + " " + std::string(voicingStyleId(c.style)) + " oct " +
                     std::to_string(c.octave) + " shift " + std::to_string(c.options.octaveShift) + " inv " +
                     std::to_string(c.options.inversion) + (c.options.dropBass ? " drop" : ""));
        EXPECT_EQ(generated(c.chord, c.style, c.octave, c.options), c.expected);
    }
}

// In C5/Eb the Eb bass takes the place of the fifth G, leaving two notes, 63 and 72.
TEST(VoicingGenerate, SlashBassThinsTheFifthOrKeepsTheExtraNote) {
    // No pitch class doubled over the added bass: the chord's fifth makes room.
    EXPECT_EQ(generated("C5/Eb", S::Closed, 4), (Midi{63, 72}));
    // A quality without a fifth: the added bass makes the voicing one note longer.
    Chord const chord = chordFromIntervals(0, {0, 4, 10}, PitchClass{2});
    EXPECT_EQ(Voicing::generate(chord, S::Closed, 4, {}).toMidi(), (Midi{62, 70, 72, 76}));
}

// F with intervals 16 and 19 over D at octave 7 sits so high that no note may be raised; the D
// ends above the A (122 over 117) and the fifth, C, is dropped.
TEST(VoicingGenerate, FixedBassIndexPastTheEndAfterThinningIsSafe) {
    // Every note sits above the raise ceiling, so the bass sorts last; removing the fifth then
    // leaves the remembered bass index one past the end of the list.
    Chord const chord = chordFromIntervals(5, {16, 19}, PitchClass{2});
    EXPECT_EQ(Voicing::generate(chord, S::Closed, 7, {}).toMidi(), (Midi{117, 122}));
}

// The auto voice-leading canonical form must equal generate at octave 3 with dropBass forced off,
// while shift and inversion pass through unchanged; every style is checked on a slash chord.
TEST(VoicingGenerate, CanonicalForAutoVoiceLeadingIsOctaveThreeWithoutDropBass) {
    Chord const chord = chordOf("Cm7/Bb");
    for (S style : kAllStyles) {
        VoicingOptions const options{1, true, 1};
        EXPECT_EQ(Voicing::canonicalForAutoVoiceLeading(chord, style, options),
                  Voicing::generate(chord, style, 3, VoicingOptions{1, false, 1}))
            << voicingStyleId(style);
    }
}

// The same runtime_error and message must reach callers of canonical, generate and
// maxManualInversionLimit; the lambda records a failure when no exception is thrown and catches
// only runtime_error.
TEST(VoicingGenerate, ShapeErrorsPassThrough) {
    // A style value outside the enumeration finds no plan for a bare root.
    S const unknown = static_cast<S>(9);
    Chord const chord = chordFromIntervals(0, {0});
    auto expectShapeError = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), kNoDescriptorPlanMessage);
        }
    };
    expectShapeError([&] { Voicing::canonical(chord, unknown, 4); });
    expectShapeError([&] { Voicing::generate(chord, unknown, 4, {}); });
    expectShapeError([&] { Voicing::maxManualInversionLimit(chord, unknown, 4, 0); });
}

// ---- canonical, inversion limit and value helpers --------------------------------------------

TEST(VoicingCanonical, PlacesShapeAboveRootAndReadsOctaveAsSignedByte) {
    // D7 at octave 3 starts on D at 12 * (3 + 1) + 2 = 50 and stacks 54, 57, 60; Split puts the
    // root of C an octave under C4, at 48.
    EXPECT_EQ(Voicing::canonical(chordOf("D7"), S::Closed, 3).toMidi(), (Midi{50, 54, 57, 60}));
    EXPECT_EQ(Voicing::canonical(chordOf("C"), S::Split, 4).toMidi(), (Midi{48, 55, 64, 72}));
    // The octave is a signed 8-bit value: 260 reads as 4, INT_MAX as -1.
    EXPECT_EQ(Voicing::canonical(chordOf("C"), S::Closed, 260).toMidi(), (Midi{60, 64, 67}));
    EXPECT_EQ(Voicing::canonical(chordOf("C"), S::Closed, INT_MAX).toMidi(), (Midi{0, 4, 7}));
    // Notes below MIDI 0 are kept as notes (no clamping in the canonical voicing).
    Voicing const low = Voicing::canonical(chordOf("C"), S::Split, -1);
    EXPECT_EQ(low.toMidi(), (Midi{-12, -5, 4, 12}));
    // Note{0, -2} is pitch class 0 in octave -2, that is 12 * (-2 + 1) + 0 = -12, the first note
    // above.
    EXPECT_EQ(low.notes.front(), (Note{0, -2}));
}

TEST(VoicingInversionLimit, CountsPitchClassesOrNotes) {
    struct Case {
        char const* chord;
        S style;
        int octave;
        int shift;
        int expected;
    };
    // Triads give 3, Shell on C gives 2, C7 gives 4 and Cmaj9 in KennyBarron gives 5; extreme
    // octaves and shifts leave each count unchanged.
    Case const cases[] = {
        {"C", S::Split, 4, 0, 3},        {"C", S::Closed, 4, 0, 3},      {"C", S::Shell, 4, 0, 2},
        {"C", S::Anthem, 4, 0, 3},       {"C7", S::Anthem, 4, 0, 4},     {"Cmaj9", S::KennyBarron, 4, 0, 5},
        {"C", S::GuideColor, 4, 0, 3},   {"C7", S::Closed, -9, -9, 4},   {"C7", S::Closed, 9, 9, 4},
        {"C", S::Closed, INT_MAX, INT_MAX, 3}, {"C", S::Closed, INT_MIN, INT_MIN, 3},
        {"C", S::Split, INT_MAX, INT_MIN, 3},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Voicing::maxManualInversionLimit(chordOf(c.chord), c.style, c.octave, c.shift), c.expected)
            << c.chord << " " << voicingStyleId(c.style);
    }
}

TEST(VoicingValue, MidiRangeAndTranspose) {
    Voicing const empty;
    // An empty voicing has range 0 rather than failing on missing ends.
    EXPECT_EQ(empty.range(), 0);
    EXPECT_TRUE(empty.toMidi().empty());
    EXPECT_TRUE(empty.transpose(5).notes.empty());

    Voicing const v{{Note::fromMidi(48), Note::fromMidi(60), Note::fromMidi(76)}};
    EXPECT_EQ(v.toMidi(), (Midi{48, 60, 76}));
    // Range is last minus first in stored order: 76 - 48 = 28.
    EXPECT_EQ(v.range(), 28);
    EXPECT_EQ(v.transpose(-5).toMidi(), (Midi{43, 55, 71}));

    // No clamping: 120 + 12 is pitch class 0 in octave 10.
    Voicing const high{{Note::fromMidi(120)}};
    EXPECT_EQ(high.transpose(12).notes.front(), (Note{0, 10}));
    // Stored order is kept, not re-sorted.
    Voicing const unsorted{{Note::fromMidi(70), Note::fromMidi(50)}};
    EXPECT_EQ(unsorted.transpose(1).toMidi(), (Midi{71, 51}));
    // Because order is kept, the range here is 50 - 70 = -20, not the span of the notes.
    EXPECT_EQ(unsorted.range(), -20);
}

// ---- MIDI-list steps -------------------------------------------------------------------------

TEST(VoicingMidiList, IntervalClassesAndInversionMode) {
    // Intervals reduce mod 12 into 0..11, duplicates merge, and the result is sorted: 14 becomes
    // 2, -5 becomes 7, 16 becomes 4.
    EXPECT_EQ(detail::chordIntervalClasses({0, 4, 7, 14, -5, 16}), (Midi{0, 2, 4, 7}));
    EXPECT_TRUE(detail::chordIntervalClasses({}).empty());
    // INT_MIN reduces to 4 and INT_MAX to 7 with no overflow.
    EXPECT_EQ(detail::chordIntervalClasses({INT_MIN, INT_MAX}), (Midi{4, 7}));

    struct Case {
        char const* chord;
        S style;
        bool expected;
    };
    // Case by case: the four triad rows outside Closed and Shell use pitch-class inversions, as
    // does C13 in Anthem, while C7 and C5 in Split and Cadd9 in GuideColor do not.
    Case const cases[] = {
        {"C", S::Anthem, true},        {"C13", S::Anthem, true},       {"C", S::Split, true},
        {"C", S::GuideColor, true},    {"C", S::KennyBarron, true},    {"C7", S::Split, false},
        {"C", S::Closed, false},       {"C", S::Shell, false},         {"Csus2", S::Split, true},
        {"C5", S::Split, false},       {"Cadd9", S::GuideColor, false},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(detail::usesPitchClassInversions(chordOf(c.chord), c.style), c.expected)
            << c.chord << " " << voicingStyleId(c.style);
    }
    // Three classes without a root class do not count.
    EXPECT_FALSE(detail::usesPitchClassInversions(chordFromIntervals(0, {2, 4, 7}), S::Split));
    // 12 reduces to the root class 0, so {0, 4, 7, 12} gives three classes with a root and counts.
    EXPECT_TRUE(detail::usesPitchClassInversions(chordFromIntervals(0, {0, 4, 7, 12}), S::KennyBarron));
}

// Sorts, then lifts each repeated note by octaves over its neighbour: {72, 60, 60} sorts to 60,
// 60, 72, the second 60 rises to 72, which pushes the old 72 to 84. A lift past 127 is not made,
// so 115 rises to 127 but 116 stays doubled.
TEST(VoicingMidiList, SeparateEqualNotesLiftsByOctavesUpToTheCeiling) {
    struct Case {
        Midi input;
        Midi expected;
    };
    Case const cases[] = {
        {{72, 60, 60}, {60, 72, 84}},
        {{60, 60, 60}, {60, 72, 84}},
        {{115, 115}, {115, 127}},
        {{116, 116}, {116, 116}},
        {{-12, -12, 5}, {-12, 0, 5}},
        {{}, {}},
    };
    for (Case const& c : cases) {
        Midi midi = c.input;
        detail::separateEqualNotes(midi);
        EXPECT_EQ(midi, c.expected) << testing::PrintToString(c.input);
    }
}

// The note at index 4, 52, becomes the bass; any note less than 5 above it rises by octaves (48 to
// 60, 55 to 67), 64 and 72 already clear it, and the list ends sorted.
TEST(VoicingMidiList, RaiseAboveBassKeepsTheGap) {
    Midi midi{48, 55, 64, 72, 52};
    detail::raiseAboveBass(midi, 4, 5);
    EXPECT_EQ(midi, (Midi{52, 60, 64, 67, 72}));

    // Gap 3: a note exactly three above the bass stays; equal notes rise past each other.
    midi = {60, 64, 67, 64};
    detail::raiseAboveBass(midi, 3, 3);
    // With bass 64 and gap 3, 67 clears it exactly, 60 rises to 72, and the other 64 rises to 76.
    EXPECT_EQ(midi, (Midi{64, 67, 72, 76}));

    // Nothing rises above the ceiling, even when it stays below the bass.
    midi = {116, 110, 120};
    detail::raiseAboveBass(midi, 2, 3);
    // Bass 120 needs notes at 123 or more; 110 rises once to 122 and stops, since another octave
    // would pass the ceiling, and 116 cannot move at all.
    EXPECT_EQ(midi, (Midi{116, 120, 122}));

    // An index past the end only sorts.
    midi = {67, 60};
    detail::raiseAboveBass(midi, 5, 3);
    EXPECT_EQ(midi, (Midi{60, 67}));
}

TEST(VoicingMidiList, NotesFromMidiSplitsNegativeNumbersByFloor) {
    // The notes come back in ascending order, so the -13 input is first; octave is floor(m / 12) -
    // 1, giving -13 as {11, -3} and 127 as {7, 9}.
    Voicing const v = detail::notesFromMidi({-1, 0, 127, -13});
    ASSERT_EQ(v.notes.size(), 4u);
    EXPECT_EQ(v.notes[0], (Note{11, -3}));
    EXPECT_EQ(v.notes[1], (Note{11, -2}));
    EXPECT_EQ(v.notes[2], (Note{0, -1}));
    EXPECT_EQ(v.notes[3], (Note{7, 9}));
}

// ---- extreme request values ------------------------------------------------------------------

TEST(VoicingGenerate, ExtremeOctavesShiftsAndInversionsStayBoundedAndExact) {
    Chord const c = chordOf("C7");
    Chord const slash = chordOf("C7/E");
    struct Case {
        Chord const* chord;
        S style;
        int octave;
        VoicingOptions options;
        int sameOctave;
        int sameInversion;
    };
    // Octave plus shift clamps to 0..7 with no overflow (INT_MIN + INT_MIN gives 0), and inversion
    // clamps to plus or minus the note count, 4 for C7.
    Case const cases[] = {
        {&c, S::Closed, INT_MAX, {INT_MAX, false, 0}, 7, 0},
        {&c, S::Closed, INT_MIN, {INT_MIN, false, 0}, 0, 0},
        {&c, S::Closed, INT_MAX, {INT_MIN, false, 0}, 0, 0},  // sum -1 clamps to 0
        {&c, S::Closed, 4, {0, false, INT_MAX}, 4, 4},
        {&c, S::Closed, 4, {0, false, INT_MIN}, 4, -4},
        {&c, S::Anthem, 4, {0, false, INT_MAX}, 4, 4},
        {&c, S::Anthem, 4, {0, false, INT_MIN}, 4, -4},
        {&slash, S::Split, INT_MIN, {INT_MAX, true, INT_MAX}, 0, 4},
        {&slash, S::KennyBarron, INT_MAX, {INT_MAX, true, INT_MIN}, 7, -4},
        {&slash, S::GuideColor, INT_MAX, {-3, false, INT_MAX}, 7, 4},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(std::string(voicingStyleId(k.style)) + " " + std::to_string(k.octave) + " " +
                     std::to_string(k.options.octaveShift) + " " + std::to_string(k.options.inversion));
        Voicing const extreme = Voicing::generate(*k.chord, k.style, k.octave, k.options);
        Voicing const plain = Voicing::generate(*k.chord, k.style, k.sameOctave,
                                                VoicingOptions{0, k.options.dropBass, k.sameInversion});
        // Equality proves the extreme request behaves exactly like the plain, clamped one, not
        // merely within range.
        EXPECT_EQ(extreme, plain);
        for (int m : extreme.toMidi()) {
            EXPECT_GE(m, 0);
            EXPECT_LE(m, 127);
        }
    }
}

// ---- properties over every canonical quality --------------------------------------------------

class VoicingProperties : public testing::TestWithParam<S> {};

// What the voicing keeps for every quality, root, inversion and slash bass.
TEST_P(VoicingProperties, HoldForEveryQualityRootInversionAndSlashBass) {
    S const style = GetParam();
    // The bass gap for this style, used to check spacing over a slash bass.
    int const gap = detail::bassGap(style);
    constexpr int kInversions[] = {-1, 0, 1, 2};
    std::vector<ChordQuality> const qualities = allChordQualities();
    ASSERT_FALSE(qualities.empty());
    for (ChordQuality const& quality : qualities) {
        // Sorted distinct classes; back() is the highest, used as the in-chord slash bass below.
        std::vector<int> const classes = detail::chordIntervalClasses(quality.intervals);
        for (int root = 0; root < 12; ++root) {
            Chord chord;
            chord.root = static_cast<PitchClass>(root);
            chord.quality = quality;
            std::vector<PitchClass> const chordPcs = chord.pitchClasses();
            bool const pcMode = detail::usesPitchClassInversions(chord, style);
            // Slash basses: one tone of the chord (its highest class) and one outside it, if any.
            std::vector<std::optional<PitchClass>> basses{std::nullopt};
            basses.push_back(static_cast<PitchClass>((root + classes.back()) % 12));
            for (int b = 0; b < 12; ++b) {
                if (std::find(chordPcs.begin(), chordPcs.end(), b) == chordPcs.end()) {
                    basses.push_back(static_cast<PitchClass>(b));
                    break;
                }
            }
            // The canonical voicing at octave 4 is the reference set of pitch classes for
            // unslashed rows.
            Voicing const canonical = Voicing::canonical(chord, style, 4);
            std::set<int> const canonicalPcs = pitchClassesOf(canonical.toMidi());
            for (int inversion : kInversions) {
                VoicingOptions const options{0, false, inversion};
                Chord plain = chord;
                // chord.bass is reset at the end of each inversion pass, so this copy never
                // carries a slash bass.
                Midi const unslashed = Voicing::generate(plain, style, 4, options).toMidi();
                for (auto const& bass : basses) {
                    chord.bass = bass;
                    SCOPED_TRACE(chord.symbol(true) + " " + std::string(voicingStyleId(style)) + " inv " +
                                 std::to_string(inversion));
                    Midi const midi = Voicing::generate(chord, style, 4, options).toMidi();
                    ASSERT_FALSE(midi.empty());
                    ASSERT_TRUE(std::is_sorted(midi.begin(), midi.end()));
                    ASSERT_GE(midi.front(), 0);
                    ASSERT_LE(midi.back(), 127);
                    // A note at 0 or 127 may have been clamped and lost its class, so class checks
                    // are skipped for such rows.
                    bool const clamped = midi.front() == 0 || midi.back() == 127;
                    for (std::size_t i = 1; i < midi.size(); ++i) {
                        // Equal notes only where separation hit its ceiling or clamping merged them.
                        if (midi[i] == midi[i - 1]) {
                            // Equal neighbours are allowed only above kRaiseCeiling, where
                            // separation could not lift, or at 0, where clamping from below merged
                            // them.
                            ASSERT_TRUE(midi[i] > detail::kRaiseCeiling || midi[i] == 0);
                        }
                    }
                    if (!bass) {
                        if (clamped) continue;
                        // Rotation mode and root position only move notes by octaves, so the
                        // classes must match the canonical set.
                        if (!pcMode || inversion == 0) {
                            // Octave moves keep the canonical pitch classes; closed plays the whole chord.
                            ASSERT_EQ(pitchClassesOf(midi), canonicalPcs);
                            if (style == S::Closed) {
                                ASSERT_EQ(pitchClassesOf(midi), std::set<int>(chordPcs.begin(), chordPcs.end()));
                            }
                        } else {
                            // In pitch-class mode the bottom note is class r of the chord, r = inv
                            // mod k kept nonnegative; k is at least 1 so the mod is defined, and
                            // at plus or minus k the bottom is not checked. Example: a triad with
                            // inversion -1 gives r = 2, so C Split puts G (43) at the bottom.
                            int const k = static_cast<int>(std::max<std::size_t>(1, classes.size()));
                            int const inv = std::clamp(inversion, -k, k);
                            if (inv != k && inv != -k) {
                                int const r = ((inv % k) + k) % k;
                                ASSERT_EQ(pc(midi.front()), (root + classes[static_cast<std::size_t>(r)]) % 12);
                            }
                        }
                        continue;
                    }
                    // The slash bass is alone at the bottom with its gap kept; every pitch class of
                    // the unslashed voicing survives except, possibly, the chord's fifth.
                    ASSERT_EQ(pc(midi.front()), *bass);
                    // Every note over the slash bass is at least gap semitones higher.
                    for (std::size_t i = 1; i < midi.size(); ++i) ASSERT_GE(midi[i], midi.front() + gap);
                    std::set<int> const got = pitchClassesOf(midi);
                    for (int p : pitchClassesOf(unslashed)) {
                        // (root + 7) % 12 is the chord's fifth, the one class allowed to vanish
                        // when the bass takes its place.
                        if (p != (root + 7) % 12) {
                            ASSERT_TRUE(got.count(p)) << "lost pitch class " << p;
                        }
                    }
                    // Same length when the fifth made room, one longer when the bass was added.
                    ASSERT_TRUE(midi.size() == unslashed.size() || midi.size() == unslashed.size() + 1);
                }
                chord.bass.reset();
            }
        }
    }
}

// Test names come from style ids with '-' replaced by '_', since gtest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(AllStyles, VoicingProperties, testing::ValuesIn(kAllStyles),
                         [](testing::TestParamInfo<S> const& info) {
                             std::string name(voicingStyleId(info.param));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace tonquill
