// Spelling in a key whose root the user spelled ("Eb", "D#"): every letter counts from that root's letter.
// Called by voicing display, chord rendering for requests, generation, suggestions and Roman numerals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// A key plus its root as the user wrote it. Only the first character of rootSpelling is read
// (upper-cased, it must be A-G and names degree 0); the pitch always comes from key.tonic.
struct RomanAnalysisKey {
    Key key;
    std::string rootSpelling;
};

// A pitch class as scale degree 0-6 of a key plus an alteration of -6..+6 semitones.
struct DegreePlacement {
    std::int32_t degree = 0;
    std::int32_t alteration = 0;
    friend bool operator==(DegreePlacement const&, DegreePlacement const&) = default;
};

// The scale degrees (0-6) on whose letters a chord root and its slash bass must be spelled.
struct FunctionalDegreePlacement {
    std::int32_t degree = 0;
    std::int32_t bassDegree = 0;
    bool hasBassDegree = false;
    friend bool operator==(FunctionalDegreePlacement const&, FunctionalDegreePlacement const&) = default;
};

// A chord symbol in the key's letters, and the same with root and bass simplified for display.
struct DerivedChordSpelling {
    std::string spelledSymbol;
    std::string displaySymbol;
    friend bool operator==(DerivedChordSpelling const&, DerivedChordSpelling const&) = default;
};

// The root token at the start of a chord text: upper-cased letter plus one run of a repeated "b" or
// "#" ("ebm7" -> "Eb", "F##dim" -> "F##"); empty when the text does not start with A-G.
std::string extractRootSpellingToken(std::string_view text);
// The same token read after the first "/"; empty when there is none.
std::string extractSlashBassSpellingToken(std::string_view text);

// pc written on the first letter of `letter` with up to six accidentals; empty for no letter A-G.
std::string spellPitchClassOnLetter(PitchClass pc, std::string_view letter);

// The degree a pitch class sits on: its own scale degree, else the nearest degree, the preference
// (true flats, false sharps) breaking ties; with no preference the lower degree wins.
std::optional<DegreePlacement> placePitchClassInKey(RomanAnalysisKey const& key, PitchClass pc,
                                                    std::optional<bool> preferFlats);

// The note on degree 0-6 with the given alteration, written on that degree's letter.
std::optional<std::string> spellDegreeNoteName(RomanAnalysisKey const& key, int degree, int alteration);

// Root (and slash bass) spelled on their degrees' letters followed by the quality text unchanged.
std::optional<std::string> spellChordSymbolInKey(RomanAnalysisKey const& key, PitchClass root,
                                                 std::string const& quality, std::optional<PitchClass> bass,
                                                 std::optional<bool> preferFlats,
                                                 std::optional<FunctionalDegreePlacement> placement);

// The quality text, or "maj" when it is empty.
std::string qualityOrMaj(std::string const& quality);

std::optional<DerivedChordSpelling> renderDerivedChordForKey(
    ChordLike const& chord, RomanAnalysisKey const& key, bool simplify, std::optional<bool> preferFlats,
    std::optional<FunctionalDegreePlacement> placement);

std::optional<std::string> renderDerivedNoteNameForKey(PitchClass pc, RomanAnalysisKey const& key, bool simplify,
                                                       std::optional<bool> preferFlats);

}  // namespace tonquill
