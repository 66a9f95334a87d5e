// Single-chord voicing to MIDI: the chord moved by a semitone transposition, voiced in a style and
// clamped to 0-127. Called by the voicing, modifier, diatonic, suggestion and progression handlers.
#pragma once

#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// Default base octave of single-chord voicing requests.
inline constexpr int kDefaultVoicingOctave = 4;

// Root and slash bass moved down by semitones rem 12 (truncating); quality and text unchanged.
Chord transposeChordDown(Chord chord, int semitones);

// The chord voiced r = t rem 12 lower, then every note moved by the whole of t and clamped to 0-127,
// so the notes keep the chord's pitch classes. Lets the voicing engine's runtime error through.
std::vector<int> voiceChordToMidi(Chord const& chord, VoicingStyle style, int octave,
                                  VoicingOptions const& options, int semitoneTranspose);

}  // namespace tonquill
