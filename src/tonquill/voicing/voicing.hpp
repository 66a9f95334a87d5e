// Voicing: a voiced chord as notes in ascending MIDI order, and the builders that place a style's
// shape in an octave with inversion, slash bass and drop bass. Called by every single-chord and progression path.
#pragma once

#include <cstdint>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// {0, false, 0} is neutral. Positive inversions invert upwards, negative downwards.
struct VoicingOptions {
    std::int32_t octaveShift = 0;
    bool dropBass = false;
    std::int32_t inversion = 0;
    friend bool operator==(VoicingOptions const&, VoicingOptions const&) = default;
};

struct Voicing {
    std::vector<Note> notes;

    // The style's shape above the root at `octave` (read as a signed 8-bit value), ascending.
    // Lets deriveVoicingShape's runtime error through, as do the builders below.
    static Voicing canonical(Chord const& chord, VoicingStyle style, int octave);
    // Octave clamp(octave + shift, 0..7), then inversion, slash bass, drop bass and clamping to 0-127.
    static Voicing generate(Chord const& chord, VoicingStyle style, int octave, VoicingOptions const& options);
    // The anchors of automatic voice leading: generate at octave 3, never with a drop bass.
    static Voicing canonicalForAutoVoiceLeading(Chord const& chord, VoicingStyle style,
                                                VoicingOptions const& options);
    // How many distinct manual inversions to offer for the chord in this style.
    static int maxManualInversionLimit(Chord const& chord, VoicingStyle style, int octave, int octaveShift);

    std::vector<int> toMidi() const;
    // Last stored note minus first; 0 when empty.
    int range() const;
    // Every note moved by `semitones`; no clamping, no re-sorting.
    Voicing transpose(int semitones) const;

    friend bool operator==(Voicing const&, Voicing const&) = default;
};

}  // namespace tonquill
