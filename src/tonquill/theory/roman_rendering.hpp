// Roman numerals of chords in a key whose root the user spelled: "V7", "iim7", "♭VII7", "vii°7", "I/E".
// Called by the diatonic-chords, analysis, transposition and recalculation handlers, generation and documents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"

namespace tonquill {

// The numeral of a chord symbol; throws std::runtime_error "Could not derive Roman numeral from chord
// symbol and key" when the symbol is no chord or the chord cannot be placed in the key.
std::string deriveRomanNumeralForSymbol(std::string const& symbol, RomanAnalysisKey const& key);

// The numeral of a parsed chord, reading the root and bass spellings from its text.
std::optional<std::string> deriveRomanNumeralForChord(Chord const& chord, RomanAnalysisKey const& key);

// Accidental prefix, numeral (lower case for minor qualities), quality suffix and "/bass" spelled on
// the letter of bassToken.
std::optional<std::string> buildRomanNumeral(Chord const& chord, RomanAnalysisKey const& key,
                                             std::string_view rootToken, std::string_view bassToken);

// The degree is the letter distance from the key root's letter to the token's letter; an alteration
// of two or more on a root that is itself a scale tone is read as that plain scale degree.
std::optional<DegreePlacement> romanDegreeOfSpelledRoot(Chord const& chord, RomanAnalysisKey const& key,
                                                        std::string_view rootToken);

// The quality part of a numeral: "" for major/minor triads, "ø", "°7", "+", or the symbol unchanged.
std::string romanQualitySuffix(std::string const& qualitySymbol);

}  // namespace tonquill
