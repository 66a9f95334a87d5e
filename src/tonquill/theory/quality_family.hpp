// Families of chord qualities: the QualityFamily codes and the variant family texts ("major", "minor",
// ...) judged from the symbol text. Called by key detection, suggestions, generation and the session.
#pragma once

#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"

namespace tonquill {

// A chord quality's family. Each classification keeps its own rules (qualityFamilyOf for key
// detection and Roman mode inference, the suggestion scorer's own); the values are the codes of
// qualityFamilyCode, which index the key scorer's tables.
enum class QualityFamily {
    Major = 0,
    Minor = 1,
    Dominant = 2,
    Diminished = 3,
    HalfDiminished = 4,
    Augmented = 5,
    Suspended = 6,
    Other = 7,
};

constexpr int qualityFamilyCodeOf(QualityFamily family) { return static_cast<int>(family); }

// Byte-wise, case-sensitive: a leading "-", or a leading "m" that does not begin "maj".
bool isMinorQualityText(std::string_view text);

// One of "major", "minor", "dominant", "suspended", "diminished", "half-diminished", "augmented".
std::string chordVariantFamily(ChordQuality const& quality);
// As chordVariantFamily, with "half-diminished" folded into "diminished".
std::string chordMergeVariantFamily(ChordQuality const& quality);

std::string chordColorCategory(ChordQuality const& quality);
std::string chordColorCategory(Chord const& chord);

}  // namespace tonquill
