// Chord: a parsed chord symbol (root, canonical quality, optional slash bass, text as written),
// its light relatives for key detection and Roman numerals, and progression-text parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct ChordValidation {
    bool valid = false;
    bool empty = false;
    std::string error;
};

struct Chord {
    PitchClass root = 0;
    ChordQuality quality;
    std::optional<PitchClass> bass;
    std::string text;

    static std::optional<Chord> parse(std::string_view symbol);
    // As parse, into `out` (reusing its storage); false, with `out` unspecified, when it does not parse.
    static bool parseInto(std::string_view symbol, Chord& out);
    static ChordValidation validate(std::string_view symbol);
    static Chord fromParts(PitchClass root, ChordQuality const& quality,
                           std::optional<PitchClass> bass, std::string text);
    std::string symbol(bool useFlats) const;
    std::vector<PitchClass> pitchClasses() const;
};

struct ChordLike {
    PitchClass root = 0;
    std::string quality;
    std::optional<PitchClass> bass;
};

struct WeightedChordLike {
    PitchClass root = 0;
    std::string quality;
    std::optional<PitchClass> bass;
    double weight = 1.0;
};

struct ProgressionParseResult {
    std::vector<Chord> chords;
    std::vector<std::string> errors;
};

ProgressionParseResult parseProgressionWithErrors(std::string_view text);
std::vector<Chord> parseProgression(std::string_view text);

}  // namespace tonquill
