// The values the chord-suggestion pipeline shares: category, per-request context, one suggestion.
// Used by the suggestion generators, the scorer, the list passes and the suggestions request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

enum class SuggestionCategory : std::int32_t {
    Smart = 0,  // corpus-based
    Diatonic = 1,
    SecondaryDominant = 2,
    ModalInterchange = 3,
    TritoneSub = 4,
    DiminishedApproach = 5,
    ChromaticMediant = 6,
};

// "smart", "diatonic", ...; "unknown" for a value outside 0-6.
std::string_view categoryId(SuggestionCategory category);

// Read-only input of every generator and of the scorer, built once per request.
struct SuggestionContext {
    Key key;
    std::string keyRootSpelling = "C";
    std::vector<Chord> previousChords;  // oldest first
    std::optional<Chord> nextChord;
    std::string position = "append";
    VoicingStyle style = VoicingStyle::Closed;
    bool preferFlats = true;
    bool simplifyAccidentals = true;
    bool shuffleMode = false;
};

// Relation of a suggestion to its target chord (0 for corpus suggestions, which have none).
namespace relation_kind {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kSecondaryDominant = 1;
inline constexpr std::uint8_t kTritoneSub = 2;
inline constexpr std::uint8_t kApproachFromBelow = 3;
inline constexpr std::uint8_t kApproachFromAbove = 4;
inline constexpr std::uint8_t kCommonToneDiminished = 5;
inline constexpr std::uint8_t kModalInterchange = 6;
inline constexpr std::uint8_t kChromaticMediant = 7;
}  // namespace relation_kind

struct ChordSuggestion {
    Chord chord;  // its text is the display symbol
    SuggestionCategory category = SuggestionCategory::Smart;
    std::string label;
    std::string roman;
    std::string spelledSymbol;  // spelled in the key before accidental simplification
    double score = 0.0;
    std::vector<int> notes;  // MIDI, filled at the end of the pipeline
    bool isDiatonic = false;
    std::optional<PitchClass> targetRoot;
    std::string targetRoman;
    std::string targetQuality;
    std::uint8_t relationKind = relation_kind::kNone;
};

}  // namespace tonquill
