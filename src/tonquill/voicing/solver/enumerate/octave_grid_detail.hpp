// The octave grid a window's voicings are placed on, as the options ask for it, and the two sums
// every placement over a bass makes on it: the window above the bass, and a class's notes in it.
// Shared by the solver's sources; not installed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/options.hpp"

namespace tonquill {

// The grid never reaches past these octaves (notes -12 to 143), whatever the options ask.
inline constexpr int kVoicerPortGridLowestOctave = -6;
inline constexpr int kVoicerPortGridHighestOctave = 6;

}  // namespace tonquill

namespace tonquill::detail {

// The grid octaves the options ask for, clipped: octaves beyond the grid's reach hold only notes
// more than an octave outside MIDI 0-127, which no voicing leaving the engine can keep; clipping
// bounds the grid (and the relaxation searches) for any options.
inline std::int64_t lowestGridOctave(VoicerPortOptions const& options) {
    return std::max<std::int64_t>(options.lowestOctave, kVoicerPortGridLowestOctave);
}

inline std::int64_t highestGridOctave(VoicerPortOptions const& options) {
    return std::min<std::int64_t>(options.highestOctave, kVoicerPortGridHighestOctave);
}

// The grid's bases, one C per octave, rising.
inline void gridBases(VoicerPortOptions const& options, std::vector<std::int64_t>& bases) {
    bases.clear();
    for (std::int64_t octave = lowestGridOctave(options); octave <= highestGridOctave(options); ++octave) {
        bases.push_back(60 + 12 * octave);
    }
}

// Notes from `low` to `high`, both included; none when `low` is above `high`.
struct NoteRange {
    std::int64_t low;
    std::int64_t high;
};

// The window above a bass: the notes over both the bass and the floor, up to the ceiling and no
// more than `maxSpan` above the bass (spans are measured from the bass).
inline NoteRange windowAboveBass(std::int64_t bass, std::int64_t floor, std::int64_t ceiling, std::int64_t maxSpan) {
    return {std::max(bass + 1, floor), std::min(ceiling, bass + std::max<std::int64_t>(maxSpan, -1))};
}

// A pitch class's grid notes within `range` (`bases` not empty): the first at or above its low end
// to the last at or below its high end. The bases rise an octave at a time (gridBases), so the
// class's notes are every twelfth; `low` lies above `high` when the range holds none.
inline NoteRange classNotes(std::vector<std::int64_t> const& bases, int pc, NoteRange range) {
    std::int64_t first = bases.front() + pc;
    if (first < range.low) first += (range.low - first + 11) / 12 * 12;
    return {first, std::min(range.high, bases.back() + pc)};
}

// How many notes a class's grid notes (classNotes) are.
inline std::int64_t noteCount(NoteRange notes) {
    return notes.low <= notes.high ? (notes.high - notes.low) / 12 + 1 : 0;
}

}  // namespace tonquill::detail
