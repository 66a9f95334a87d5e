// MIDI-list steps behind Voicing::generate: interval classes, octave separation of equal notes,
// raising notes above a placed bass and rebuilding a voicing over a new bass. Internal to the voicing value.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill::detail {

// Notes never rise past this ceiling while being separated or raised.
inline constexpr int kRaiseCeiling = 115;

// Smallest distance a placed bass keeps below every other note (the style's row: 5 for anthem
// and split, else 3).
int bassGap(VoicingStyle style);
// Lowest target for a slash bass outside the chord (the style's row: 48 for anthem and split, else 0).
int slashBassFloor(VoicingStyle style);

// Distinct interval mod 12 (in 0-11), ascending.
std::vector<int> chordIntervalClasses(std::vector<int> const& intervals);
// By the style's row: anthem always; split, guide-color and kenny-barron for three-note chords
// with a root; closed, shell and any other value never.
bool usesPitchClassInversions(Chord const& chord, VoicingStyle style);

// Voicing::maxManualInversionLimit from the shape deriveVoicingShape gives for the style and the
// chord's intervals, for callers that reuse one shape across chords of the same quality.
int maxManualInversionLimitOfShape(Chord const& chord, VoicingStyle style, int octave, int octaveShift,
                                   std::span<int const> shape);

// Sorts, lifts each note by octaves while it repeats another (up to the ceiling), sorts again.
void separateEqualNotes(std::vector<int>& midi);
std::vector<int> sortedDistinctMidi(Voicing const& voicing);
Voicing notesFromMidi(std::vector<int> midi);
// Lifts every other entry by octaves until it sits at least `gap` above the bass and repeats no
// other entry (up to the ceiling), then sorts. An index past the end only sorts.
void raiseAboveBass(std::vector<int>& midi, std::size_t bassIndex, int gap);
// Adds `bass` under the list and thins it back towards targetCount notes.
Voicing rebuildOverBass(std::vector<int> midi, Chord const& chord, VoicingStyle style, int bass,
                        std::size_t targetCount);

}  // namespace tonquill::detail
