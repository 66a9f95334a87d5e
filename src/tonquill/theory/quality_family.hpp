// Variant families of chord qualities ("major", "minor", "dominant", ...) judged from the symbol text.
// Called by request handlers, suggestions, generation and the document session for a chord's category.
#pragma once

#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"

namespace tonquill {

// Byte-wise, case-sensitive: a leading "-", or a leading "m" that does not begin "maj".
bool isMinorQualityText(std::string_view text);

// One of "major", "minor", "dominant", "suspended", "diminished", "half-diminished", "augmented".
std::string chordVariantFamily(ChordQuality const& quality);
// As chordVariantFamily, with "half-diminished" folded into "diminished".
std::string chordMergeVariantFamily(ChordQuality const& quality);

std::string chordColorCategory(ChordQuality const& quality);
std::string chordColorCategory(Chord const& chord);

}  // namespace tonquill
