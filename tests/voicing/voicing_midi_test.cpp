/*
 * Tests transposeChordDown and voiceChordToMidi. transposeChordDown lowers a chord's root and
 * slash bass by C++'s truncated remainder of the semitones modulo 12, keeping its quality and
 * text. voiceChordToMidi voices the chord lowered that way, then shifts every note by the whole
 * transposition, and the results are clamped to 0..127. Because the remainder and the whole amount
 * agree modulo 12, the output keeps the original chord's pitch classes.
 */
#include "tonquill/voicing/voicing_midi.hpp"
#include "voicing_test_support.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonquill {
namespace {

using test_support::chordOf;

using S = VoicingStyle;
using Midi = std::vector<int>;

TEST(TransposeChordDown, MovesRootAndSlashBassByTheTruncatedRemainder) {
    struct Case {
        char const* chord;
        int semitones;
        PitchClass root;
        std::optional<PitchClass> bass;
    };
    // INT_MAX % 12 is 7, so C lowered by 7 gives root 5. INT_MIN % 12 is -8, so C is raised by 8
    // to root 8. -14 % 12 is -2, so C is raised by 2 to root 2.
    Case const cases[] = {
        {"C", 0, 0, std::nullopt},   {"C", 12, 0, std::nullopt},   {"C", -24, 0, std::nullopt},
        {"C", 2, 10, std::nullopt},  {"C", 14, 10, std::nullopt},  {"C", -2, 2, std::nullopt},
        {"C", -14, 2, std::nullopt}, {"C/E", 5, 7, PitchClass{11}}, {"Bb7/Ab", -1, 11, PitchClass{9}},
        {"C", INT_MAX, 5, std::nullopt}, {"C", INT_MIN, 8, std::nullopt},
    };
    for (Case const& c : cases) {
        Chord const original = chordOf(c.chord);
        Chord const moved = transposeChordDown(original, c.semitones);
        EXPECT_EQ(moved.root, c.root) << c.chord << " by " << c.semitones;
        EXPECT_EQ(moved.bass, c.bass) << c.chord << " by " << c.semitones;
        EXPECT_EQ(moved.quality, original.quality);
        EXPECT_EQ(moved.text, original.text);
    }
}

struct MidiCase {
    char const* chord;
    S style;
    int octave;
    VoicingOptions options;
    int transpose;
    Midi expected;
};

TEST(VoiceChordToMidi, StylesInversionsSlashBassesAndTranspositions) {
    // For t = -1 the remainder is -1, so C# is voiced and shifted down one, giving back 60, 64,
    // 67. For t = 2, Bb is voiced and then raised by 2.
    MidiCase const cases[] = {
        {"C", S::Closed, 4, {}, 0, {60, 64, 67}},
        {"C", S::Anthem, 4, {}, 0, {48, 60, 64, 67, 72, 76}},
        {"C", S::Split, 4, {}, 0, {48, 55, 64, 72}},
        {"C", S::GuideColor, 4, {}, 0, {60, 64, 67, 72}},
        {"C", S::KennyBarron, 4, {}, 0, {60, 67, 76, 84}},
        {"C", S::Split, 4, {0, false, 1}, 0, {52, 60, 64, 67}},
        {"C/Bb", S::Closed, 4, {}, 0, {58, 64, 72}},
        // The register is that of the chord r lower, moved by the whole of t.
        {"C", S::Closed, 4, {}, 2, {72, 76, 79}},
        {"C", S::Closed, 4, {}, 14, {84, 88, 91}},
        {"C", S::Closed, 4, {}, 12, {72, 76, 79}},
        {"C", S::Closed, 4, {}, -1, {60, 64, 67}},
        {"C", S::Closed, 4, {}, -14, {48, 52, 55}},
        {"C", S::Closed, 4, {}, 48, {108, 112, 115}},
        {"C", S::Closed, 4, {}, -48, {12, 16, 19}},
        {"C/E", S::Closed, 4, {}, 5, {76, 79, 84}},
        // Clamping after the transposition may repeat 127 or 0.
        {"C", S::KennyBarron, 7, {}, 20, {120, 127, 127, 127}},
        {"C", S::Closed, 4, {}, INT_MAX, {127, 127, 127}},
        {"C", S::Closed, 4, {}, INT_MIN, {0, 0, 0}},
        // Extreme octave and shift reach the same clamps as the voicing itself.
        {"C", S::Closed, INT_MAX, {INT_MAX, false, INT_MAX}, 0, {108, 112, 115}},
        {"C", S::Closed, INT_MIN, {INT_MIN, false, INT_MIN}, 0, {0, 4, 7}},
    };
    for (MidiCase const& c : cases) {
        SCOPED_TRACE(std::string(c.chord) + " " + std::string(voicingStyleId(c.style)) + " t " +
                     std::to_string(c.transpose));
        EXPECT_EQ(voiceChordToMidi(chordOf(c.chord), c.style, c.octave, c.options, c.transpose), c.expected);
    }
}

TEST(VoiceChordToMidi, KeepsTheChordsPitchClassesForEveryTransposition) {
    Chord const chord = chordOf("Am7/G");
    for (int t = -30; t <= 30; ++t) {
        // Lowering by t % 12 and raising by t returns every note to its original pitch class. So
        // the transposed voicing must equal the lowered chord's plain voicing plus t, note for
        // note.
        Midi const midi = voiceChordToMidi(chord, S::Anthem, 4, {0, true, 0}, t);
        Midi const plain = voiceChordToMidi(transposeChordDown(chord, t), S::Anthem, 4, {0, true, 0}, 0);
        ASSERT_EQ(midi.size(), plain.size()) << t;
        for (std::size_t i = 0; i < midi.size(); ++i) {
            // Nothing is clamped at this register, so every note is the moved note exactly.
            EXPECT_EQ(midi[i], plain[i] + t) << t;
            // Adding 12 before the second % keeps the remainder non-negative when a note is below
            // the voicing's lowest note.
            EXPECT_EQ(((midi[i] - midi.front()) % 12 + 12) % 12, ((plain[i] - plain.front()) % 12 + 12) % 12);
        }
        // The lowered chord's bass is G minus the remainder, and adding t puts it back on G, so
        // the lowest note stays a G for every t.
        EXPECT_EQ(midi.front() % 12, 7) << "slash bass G stays lowest for t " << t;
    }
}

TEST(VoiceChordToMidi, ZeroTranspositionIsTheGeneratedVoicing) {
    Chord const chord = chordOf("Ebmaj9/G");
    for (S style : test_support::allVoicingStyles()) {
        VoicingOptions const options{-1, true, 2};
        // The same options and octave go to both calls, so a zero transposition must reproduce
        // Voicing::generate exactly in every style.
        EXPECT_EQ(voiceChordToMidi(chord, style, 5, options, 0),
                  Voicing::generate(chord, style, 5, options).toMidi())
            << voicingStyleId(style);
    }
}

TEST(VoiceChordToMidi, DefaultOctaveIsFour) { EXPECT_EQ(kDefaultVoicingOctave, 4); }

}  // namespace
}  // namespace tonquill
