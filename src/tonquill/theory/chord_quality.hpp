// Chord qualities: the canonical symbol plus intervals, and the one gateway resolving any spelling.
// Called by chord parsing, Roman numerals, merging, modifiers and the request handlers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonquill {

struct ChordQuality {
    std::string symbol;          // canonical, e.g. "maj", "m7", "7b9"
    std::vector<int> intervals;  // ascending semitones above the root, first 0

    // Resolves any accepted spelling (aliases, glyphs, parentheses) to the canonical quality.
    static std::optional<ChordQuality> fromSymbol(std::string_view text);
    // As fromSymbol, into *out when out is not null (reusing its storage; untouched on false).
    static bool assignFromSymbol(std::string_view text, ChordQuality* out);

    bool hasSeventh() const;
    bool isMinor() const;
    bool isDiminished() const;
    friend bool operator==(ChordQuality const&, ChordQuality const&) = default;
};

// Intervals of a canonical symbol, or {0, 4, 7} for anything else. Never allocates once built.
std::vector<int> const& chordIntervalsCanonical(std::string_view symbol);
// Every canonical quality, sorted by symbol bytes.
std::vector<ChordQuality> allChordQualities();
bool isMinorQualitySymbol(std::string_view text);
// Replaces every occurrence left to right, never re-scanning inserted text.
void replaceAll(std::string& text, std::string const& from, std::string const& to);

}  // namespace tonquill
