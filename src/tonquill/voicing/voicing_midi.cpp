/*
 * Voices a chord under a semitone transposition t. The chord's root and slash bass move down by r
 * = t % 12, the chord is voiced, and then every MIDI note moves by the whole of t. Example: t = 14
 * voices the chord 2 semitones lower and then adds 14, a net rise of an octave that keeps the
 * chord's pitch classes.
 */
#include "tonquill/voicing/voicing_midi.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tonquill {

namespace {

PitchClass movedDown(PitchClass pc, int remainder) {
    // The + 12 keeps the value non-negative for remainders in -11..11. A negative t gives a
    // negative r, so the chord moves up instead.
    return static_cast<PitchClass>((static_cast<int>(pc) - remainder + 12) % 12);
}

}  // namespace

Chord transposeChordDown(Chord chord, int semitones) {
    int const r = semitones % 12;
    if (r == 0) return chord;
    chord.root = movedDown(chord.root, r);
    if (chord.bass) chord.bass = movedDown(*chord.bass, r);
    return chord;
}

std::vector<int> voiceChordToMidi(Chord const& chord, VoicingStyle style, int octave,
                                  VoicingOptions const& options, int semitoneTranspose) {
    // When t is a multiple of 12 the chord would be unchanged, so the copy is skipped.
    Voicing const voicing = semitoneTranspose % 12 == 0
                                ? Voicing::generate(chord, style, octave, options)
                                : Voicing::generate(transposeChordDown(chord, semitoneTranspose), style,
                                                    octave, options);
    std::vector<int> midi = voicing.toMidi();
    if (semitoneTranspose != 0) {
        // Any 32-bit transposition may arrive; add wide, then clamp.
        for (int& m : midi) {
            m = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{m} + semitoneTranspose, 0, 127));
        }
    }
    return midi;
}

}  // namespace tonquill
