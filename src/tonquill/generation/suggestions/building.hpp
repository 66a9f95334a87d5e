// Turning a root and a quality into a spelled suggestion, the diatonic test, Roman label shortening
// and degree spelling. Shared by the rule-based and corpus-based suggestion generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/generation/suggestions/types.hpp"
#include "tonquill/theory/key_context_spelling.hpp"

namespace tonquill {

RomanAnalysisKey suggestionAnalysisKey(SuggestionContext const& context);

// A fully spelled suggestion with score 0, or none when the quality or the spelling fails.
// Lets the Roman derivation's std::runtime_error through.
std::optional<ChordSuggestion> makeSuggestion(PitchClass root, std::string const& quality,
                                              SuggestionCategory category, std::string label,
                                              SuggestionContext const& context, std::optional<PitchClass> targetRoot,
                                              std::string targetRoman, std::string targetQuality,
                                              std::uint8_t relationKind, std::optional<bool> preferFlats);

// Whether the chord counts as belonging to the key (quality admitted on a matching degree, or in
// natural minor every tone inside the scale).
bool isChordDiatonicForSuggestions(Chord const& chord, Key const& key);

// deriveRomanNumeralForSymbol of the text in the context's key; throws as that does.
std::string romanForChord(std::string const& chordText, SuggestionContext const& context);

std::optional<DerivedChordSpelling> renderSuggestionSymbol(PitchClass root, std::string const& quality,
                                                           SuggestionContext const& context,
                                                           std::optional<bool> preferFlats);

// Accidentals, numeral letters and quality marks only: "bVII7" -> "bVII", "V7/IV" -> "V".
std::string normalizeRomanDisplay(std::string const& roman);

// The key's degree 1-7 spelled on its letter counted from the key root spelling.
std::optional<std::string> spellRootByLetter(RomanAnalysisKey const& key, int degree);

// The note name a display symbol starts with ("Bbm7" -> "Bb"); empty without a note letter.
std::string rootNameOfSymbol(std::string_view symbol);

// True when any listed text is empty or occurs in text.
bool containsAnySubstring(std::string_view text, std::vector<std::string_view> const& parts);
// True, and position moved past prefix, when text continues with prefix at position.
bool consumePrefix(std::string_view text, std::size_t& position, std::string_view prefix);

}  // namespace tonquill
