// Note names chosen by a note's place in a key or chord ("Bb" in F major, "E#" in F# major, "Bbb" in Cdim7).
// Called by the diatonic-chords, transposition, key-detection and Roman recalculation handlers and by generation.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// preferFlats: a value decides flats (true) or sharps (false); empty lets the key's own preference decide.
// simplify: only a present true rewrites double accidentals and Cb/Fb/E#/B# as plain names.

// Name of scale degree 1-7; an empty string for any other degree.
std::string scaleNoteName(Key const& key, int degree, std::optional<bool> preferFlats = std::nullopt,
                          std::optional<bool> simplify = std::nullopt);

// Name of any pitch class in the key: a scale tone keeps its degree's letter, others take the
// nearest degree with at most two accidentals.
std::string chromaticNoteName(Key const& key, PitchClass pc, std::optional<bool> preferFlats = std::nullopt,
                              std::optional<bool> simplify = std::nullopt);

// Name of a tone spelled by its interval above the chord root's letter (a seventh of a dim7 is a
// double-flatted letter); the key only decides how the root itself is spelled.
std::string chordToneNoteName(Key const& key, ChordLike const& chord, PitchClass tone,
                              std::optional<bool> preferFlats = std::nullopt,
                              std::optional<bool> simplify = std::nullopt);

// chromaticNoteName of pitch classes 0-11 with the key's own preference and no simplification.
std::array<std::string, 12> chromaticNoteNames(Key const& key);

}  // namespace tonquill
