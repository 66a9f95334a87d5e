// Reading Roman numeral tokens ("V7", "bVII", "#iv°7", "viiø7", "I/V") into chords in a key,
// plus the flat/sharp preference a token's accidentals imply. Called by generation and suggestions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct ExtendedRomanParse {
    // quality is the accepted text as built ("o7" for "viio7"), empty for a major triad;
    // bass is present only when it differs from the root.
    ChordLike chord;
    std::string detail;  // always empty
};

// Accidentals ("b", "#", "♭", "♯"), a numeral I-VII or i-vii, an optional marker ("°", "ø", "+"),
// a quality suffix and an optional "/" with a Roman bass degree (never an applied chord).
//   parseExtendedRomanDetailed("V7/IV", C major) -> {root 7, "7", bass 5}
std::optional<ExtendedRomanParse> parseExtendedRomanDetailed(std::string const& token, Key const& key);
std::optional<ChordLike> parseExtendedRoman(std::string const& token, Key const& key);

// true = flats, false = sharps, empty = no preference; the head's accidentals decide, else the bass's.
std::optional<bool> romanTokenSpellingPreference(std::string const& token);

// Whether the token reads as a chord at all (checked in C major; the key only moves pitch classes).
bool isRomanChordParsable(std::string const& token);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

struct RomanNumeralHead {
    std::int32_t degree = 0;      // 1-7
    bool upperCase = false;       // the numeral holds an upper-case I or V
    std::int32_t accidental = 0;  // flats -1, sharps +1, summed
    std::size_t length = 0;       // bytes covered by accidentals and numeral
};

// Leading accidentals then the longest run of I/V/i/v, which must be one of the 14 numerals.
std::optional<RomanNumeralHead> parseRomanNumeralToken(std::string_view text);
// The key's scale tone of a degree 1-7, moved by accidental semitones; the tonic otherwise.
PitchClass romanDegreePitchClass(Key const& key, std::int32_t degree, std::int32_t accidental);
// The quality a suffix names on a lower-case numeral: "" -> "m", "7" -> "m7", "9" -> "m9".
std::string minorizeRomanSuffix(std::string const& suffix);

}  // namespace detail

}  // namespace tonquill
