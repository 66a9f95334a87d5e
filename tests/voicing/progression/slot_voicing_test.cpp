#include "tonquill/voicing/progression/slot_voicing.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../voicing_test_support.hpp"
#include "tonquill/voicing/voicing_midi.hpp"

namespace tonquill {
namespace {

using test_support::chordOf;

using S = VoicingStyle;
using Midi = std::vector<int>;
using Labels = std::vector<std::string>;

RomanAnalysisKey keyOf(std::string const& root) {
    return RomanAnalysisKey{Key{parsePitchClass(root).value_or(0), Mode::Major, MinorScaleType::Natural}, root};
}

Labels labelsOf(VoicingDisplayMetadata const& metadata) { return metadata.noteLabels.get<Labels>(); }

VoiceLeadSlot slotAt(int octave, bool dropBass = false, Midi manual = {}) {
    VoiceLeadSlot slot;
    slot.chord = chordOf("C");
    slot.octave = octave;
    slot.options.dropBass = dropBass;
    slot.manualMidi = std::move(manual);
    return slot;
}

// ---- note labels and slash bass ----

TEST(VoicingDisplayMetadata, LabelsAndSlashBassFromTheWorkedExamples) {
    struct Case {
        char const* chord;
        char const* key;
        bool simplify;
        Midi midi;
        Labels labels;
        std::optional<std::string> slashBass;
    };
    Case const cases[] = {
        {"Cmaj7", "C", true, {60, 64, 67, 71}, {"C", "E", "G", "B"}, std::nullopt},
        // Every tone on the letter its degree gives from E, never as a sharp.
        {"Ebm7", "Eb", true, {63, 66, 70, 73}, {"Eb", "Gb", "Bb", "Db"}, std::nullopt},
        {"ebm7", "Eb", true, {63, 66, 70, 73}, {"Eb", "Gb", "Bb", "Db"}, std::nullopt},
        // The diminished seventh sits on B; the sixth of a minor sixth chord on A.
        {"Cdim7", "C", false, {60, 63, 66, 69}, {"C", "Eb", "Gb", "Bbb"}, std::nullopt},
        {"Cdim7", "C", true, {60, 63, 66, 69}, {"C", "Eb", "Gb", "A"}, std::nullopt},
        {"Cm6", "C", true, {60, 63, 67, 69}, {"C", "Eb", "G", "A"}, std::nullopt},
        // A single flat on C or F and a single sharp on E or B simplify too; other single ones stay.
        {"Abm", "Ab", true, {68, 71, 75}, {"Ab", "B", "Eb"}, std::nullopt},
        {"Abm", "Ab", false, {68, 71, 75}, {"Ab", "Cb", "Eb"}, std::nullopt},
        {"C#", "C#", true, {61, 65, 68}, {"C#", "F", "G#"}, std::nullopt},
        // An inversion without a slash derives the bass from the key.
        {"C", "C", true, {64, 67, 72}, {"E", "G", "C"}, std::string("E")},
        // An explicit slash keeps the letter written after it and derives nothing.
        {"C/E", "C", true, {64, 67, 72}, {"E", "G", "C"}, std::nullopt},
        {"C/Bb", "C", true, {58, 64, 72}, {"Bb", "E", "C"}, std::nullopt},
        {"C/Fb", "C", true, {64, 67, 72}, {"Fb", "G", "C"}, std::nullopt},
        // Only the first of two equal lowest notes takes the slash label.
        {"C/Fb", "C", true, {64, 64, 67, 72}, {"Fb", "E", "G", "C"}, std::nullopt},
        // Labels follow the given order; the root test uses the smallest entry.
        {"C", "C", true, {67, 60, 64}, {"G", "C", "E"}, std::nullopt},
        {"C", "C", true, {67, 64, 72}, {"G", "E", "C"}, std::string("E")},
        // Out-of-range numbers are still named by their pitch class.
        {"C", "C", true, {-8, 7}, {"E", "G"}, std::string("E")},
    };
    for (Case const& c : cases) {
        VoicingDisplayMetadata const metadata = buildVoicingDisplayMetadata(chordOf(c.chord), keyOf(c.key), c.simplify, c.midi);
        EXPECT_EQ(labelsOf(metadata), c.labels) << c.chord;
        EXPECT_EQ(metadata.slashBass, c.slashBass) << c.chord;
        EXPECT_TRUE(metadata.noteLabels.is_array());
    }
}

TEST(VoicingDisplayMetadata, FailuresCarryTheirFixedMessages) {
    Chord noRootToken = chordOf("C");
    noRootToken.text = "?";
    Chord slashWithoutToken = chordOf("C/E");
    slashWithoutToken.text = "C";
    RomanAnalysisKey unspelledKey = keyOf("C");
    unspelledKey.rootSpelling = "";

    struct Case {
        Chord chord;
        RomanAnalysisKey key;
        Midi midi;
        char const* message;
    };
    Case const cases[] = {
        {chordOf("C"), keyOf("C"), {}, "Cannot build voicing display metadata without MIDI notes"},
        {noRootToken, keyOf("C"), {60}, "Voicing display metadata requires a valid chord root token"},
        {slashWithoutToken, keyOf("C"), {64, 67, 72},
         "Voicing display metadata requires a valid slash-bass token for explicit slash chords"},
        {chordOf("C"), unspelledKey, {64, 67, 72}, "Could not derive key-context slash-bass spelling"},
    };
    for (Case const& c : cases) {
        try {
            buildVoicingDisplayMetadata(c.chord, c.key, true, c.midi);
            ADD_FAILURE() << "expected: " << c.message;
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A root-position voicing never needs the key or the slash token.
    EXPECT_EQ(labelsOf(buildVoicingDisplayMetadata(slashWithoutToken, unspelledKey, true, {60, 64})),
              (Labels{"C", "E"}));
}

// ---- display list of a plain slot ----

TEST(VoiceChordToDisplayMidi, KeepsTheRegisterOfTheUntransposedVoicing) {
    Chord const c = chordOf("C");
    Chord const d = chordOf("D7/F#");
    for (Chord const& chord : {c, d}) {
        for (S style : {S::Closed, S::Anthem}) {
            VoicingOptions const options{0, false, 1};
            Midi const two = voiceChordToDisplayMidi(chord, style, 4, options, 2);
            EXPECT_EQ(voiceChordToDisplayMidi(chord, style, 4, options, 14), two);
            EXPECT_EQ(voiceChordToDisplayMidi(chord, style, 4, options, -14),
                      voiceChordToDisplayMidi(chord, style, 4, options, -2));
            EXPECT_EQ(voiceChordToDisplayMidi(chord, style, 4, options, 0), voiceChordToMidi(chord, style, 4, options, 0));
            EXPECT_EQ(two, voiceChordToMidi(chord, style, 4, options, 2));
            // The sounding list of 14 is the display list an octave up, same pitch classes.
            Midi const sounding = voiceChordToMidi(chord, style, 4, options, 14);
            ASSERT_EQ(sounding.size(), two.size());
            for (std::size_t i = 0; i < two.size(); ++i) EXPECT_EQ(sounding[i], two[i] + 12);
        }
    }
}

// ---- rendering voice-leading results and manual lists ----

TEST(RenderVoiceLeadSlotMidi, MovesFrameTransposesSortsAndDropsBass) {
    struct Case {
        char const* name;
        VoiceLeadSlot slot;
        int transpose;
        bool manual;
        Midi notes;
        Midi expected;
    };
    Case const cases[] = {
        {"octave 3 only sorts", slotAt(3), 0, false, {55, 48, 52}, {48, 52, 55}},
        {"octave 5 rises 24", slotAt(5), 0, false, {55, 48, 52}, {72, 76, 79}},
        {"octave 0 falls 36", slotAt(0), 0, false, {48, 52, 55}, {12, 16, 19}},
        {"transposition after the shift", slotAt(4), -14, false, {48, 52, 55}, {46, 50, 53}},
        {"clamped at both ends", slotAt(3), 48, false, {100, 20}, {68, 127}},
        {"clamped low", slotAt(3), -48, false, {20, 100}, {0, 52}},
        {"drop bass", slotAt(4, true), 0, false, {48, 52, 55}, {48, 64, 67}},
        {"drop bass floors at 0", slotAt(3, true), 0, false, {30, 10, 20}, {0, 20, 30}},
        {"drop bass lowers only the lowest", slotAt(3, true), 0, false, {55, 50}, {38, 55}},
        {"manual keeps order and duplicates", slotAt(5, true, {60}), 2, true, {67, 60, 60}, {69, 62, 62}},
        {"manual untransposed", slotAt(0, true, {60}), 0, true, {64, 60}, {64, 60}},
        {"empty list", slotAt(5, true), 7, false, {}, {}},
        {"empty manual list", slotAt(5, true, {60}), 7, true, {}, {}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(renderVoiceLeadSlotMidi(c.notes, c.slot, c.transpose, c.manual), c.expected) << c.name;
    }
}

TEST(RenderVoiceLeadSlotMidi, ThinEntryPointsCopyAndRender) {
    VoiceLeadSlot const slot = slotAt(5, true);
    int const raw[] = {55, 48, 52};
    EXPECT_EQ(renderVoiceLeadSlotDisplayMidi(raw, slot, false), (Midi{60, 76, 79}));
    EXPECT_EQ(renderVoiceLeadSlotOutputMidi(raw, slot, 2, false), (Midi{62, 78, 81}));
    EXPECT_EQ(raw[0], 55);
}

TEST(RenderVoiceLeadSlotMidi, ManualFlagWithoutManualNotesRendersInTheSlotOctave) {
    // A slot whose "manual_midi" array was empty was voiced in the octave-3 frame; treating its
    // notes as absolute would leave them an octave or more away from the slot's octave.
    VoiceLeadSlot const slot = slotAt(5, true);
    EXPECT_EQ(renderVoiceLeadSlotMidi({48, 52, 55}, slot, 0, true), (Midi{60, 76, 79}));
    EXPECT_EQ(renderVoiceLeadSlotMidi({48, 52, 55}, slot, 0, true), renderVoiceLeadSlotMidi({48, 52, 55}, slot, 0, false));
}

TEST(RenderVoiceLeadSlotMidi, EveryNoteLeavesInsideTheMidiRange) {
    // Neither a manual list nor an octave-3 result is passed out beyond 0-127, even with no shift
    // and no transposition to trigger a clamp.
    EXPECT_EQ(renderVoiceLeadSlotMidi({200, -5, 60}, slotAt(3, false, {1}), 0, true), (Midi{127, 0, 60}));
    EXPECT_EQ(renderVoiceLeadSlotMidi({130, -3}, slotAt(3), 0, false), (Midi{0, 127}));
    EXPECT_EQ(renderVoiceLeadSlotMidi({INT_MAX, INT_MIN}, slotAt(3, false, {1}), INT_MAX, true), (Midi{127, 0}));
}

TEST(RenderVoiceLeadSlotMidi, ExtremeOctavesNeitherOverflowNorWrap) {
    for (S style : {S::Closed, S::KennyBarron, static_cast<S>(200)}) {
        EXPECT_EQ(autoVoiceLeadingRenderShiftSemitones(style, 3), 0);
        EXPECT_EQ(autoVoiceLeadingRenderShiftSemitones(style, 5), 24);
        EXPECT_EQ(autoVoiceLeadingRenderShiftSemitones(style, -1), -48);
        EXPECT_EQ(autoVoiceLeadingRenderShiftSemitones(style, INT_MAX), INT_MAX);
        EXPECT_EQ(autoVoiceLeadingRenderShiftSemitones(style, INT_MIN), INT_MIN);
    }
    EXPECT_EQ(renderVoiceLeadSlotMidi({48, 52}, slotAt(INT_MAX), 0, false), (Midi{127, 127}));
    EXPECT_EQ(renderVoiceLeadSlotMidi({48, 52}, slotAt(INT_MIN), 0, false), (Midi{0, 0}));
    EXPECT_EQ(renderVoiceLeadSlotMidi({48, 52}, slotAt(INT_MIN, true), INT_MAX, false), (Midi{115, 127}));
}

// ---- manual anchors under transposition ----

TEST(SlotVoicingManualTransposition, LabelsNameTheSoundingNotes) {
    // A chord written C with transposition 2 is solved as Bb; a manual anchor lives in that frame,
    // so Bb D F sounds as C E G and the labels spell the written chord.
    Chord const written = chordOf("C");
    int const t = 2;
    VoiceLeadSlot slot = slotAt(4, true, {58, 62, 65});
    slot.chord = transposeChordDown(written, t);
    Midi const midi = slot.manualMidi;
    Midi const sounding = renderVoiceLeadSlotOutputMidi(midi, slot, t, true);
    Midi display = renderVoiceLeadSlotDisplayMidi(midi, slot, true);
    for (int& m : display) m += t % 12;
    EXPECT_EQ(sounding, (Midi{60, 64, 67}));
    EXPECT_EQ(display, sounding);
    VoicingDisplayMetadata const metadata = buildVoicingDisplayMetadata(written, keyOf("C"), true, display);
    EXPECT_EQ(labelsOf(metadata), (Labels{"C", "E", "G"}));
    EXPECT_EQ(metadata.slashBass, std::nullopt);

    // Whatever the manual notes, display and sounding lists share their pitch classes, so the
    // labels always name what sounds.
    Midi const other{60, 64, 67};
    Midi const otherSounding = renderVoiceLeadSlotOutputMidi(other, slot, 14, true);
    Midi otherDisplay = renderVoiceLeadSlotDisplayMidi(other, slot, true);
    for (int& m : otherDisplay) m += 14 % 12;
    ASSERT_EQ(otherSounding.size(), otherDisplay.size());
    for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(otherSounding[i] % 12, otherDisplay[i] % 12);
}

}  // namespace
}  // namespace tonquill
