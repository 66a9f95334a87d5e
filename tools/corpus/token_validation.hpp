// The checks every corpus token must pass before it enters the data or the corpus files.
// Called by the import stage (to drop unusable chords) and by the build's validation and tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::corpus_tool {

// A key the checks read tokens in, with the root spelling a user would give it.
struct SpelledKey {
    Key key;
    std::string rootSpelling;
};

// 12 tonics (both names of each black key) in major, natural minor and melodic minor.
std::vector<SpelledKey> const& validationKeys();
// The 12 tonics of one mode (natural minor for Minor), each with its usual name.
std::vector<SpelledKey> const& roundTripKeys(Mode mode);

// Byte-level rules of the file format and of trigram context keys: 1-255 bytes, no comma,
// no blank or control byte.
bool hasCorpusTokenShape(std::string const& token);

// parseExtendedRomanDetailed reads it and renderDerivedChordForKey spells it in every key of
// validationKeys().
bool parsesAndRendersEverywhere(std::string const& token);

// The chord a token names in a key, spelled as the engine spells it (the text corpusRomanForChord
// reads); nothing when it cannot be parsed or rendered.
std::optional<std::string> chordSymbolOfToken(std::string const& token, SpelledKey const& key);

// corpusRomanForChord of chordSymbolOfToken gives the token back byte for byte in every key of
// roundTripKeys(mode).
bool roundTripsInMode(std::string const& token, Mode mode);

// All of the above, for a token found in a song of the given mode.
bool isCorpusTokenUsable(std::string const& token, Mode mode);

}  // namespace tonquill::corpus_tool
