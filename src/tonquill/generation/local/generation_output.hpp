// The "items" and "key" of a local generation reply: generated chords merged with the locked slots and
// spelled in the reply key, plus the genre's display name. Called by the local generation request handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/generation/local/lock_context.hpp"
#include "tonquill/generation/local/progression_generator.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

// One slot of the output before rendering.
struct LocalProgressionItem {
    bool isRest = false;
    Chord chord;
    std::optional<bool> preferFlats;                      // generated chords: their Roman text's preference
    std::optional<FunctionalDegreePlacement> placement;  // locked chords: letters root and bass keep
    std::string authoredSymbol;                          // locked chords: as the user wrote it
    bool useAuthoredSymbol = false;                      // an unmoved locked chord shows its own text
};

// Throws std::runtime_error "Generated chord has invalid quality at index N".
std::vector<LocalProgressionItem> chordsFromGeneratedEntries(std::vector<LocalGeneratedChord> const& entries);
// Key::detect over the chords; the fallback when there is none.
Key detectKeyFromItems(std::vector<LocalProgressionItem> const& items, Key const& fallback);
// Locked slots at their indices (a locked chord replaces the generated chord there, a locked rest is
// inserted), moved from the lock source key's tonic to the reply key's; slots past the end follow.
//   generated g0 g1 g2 g3, locked chord at 1 -> g0 L g2 g3; locked rest at 1 -> g0 R g1 g2 g3
std::vector<LocalProgressionItem> mergeLockedAndGeneratedItems(std::vector<LocalProgressionItem> generated,
                                                               LocalLockContext const& lockContext,
                                                               Key const& replyKey);
void appendLockedSlotItem(std::vector<LocalProgressionItem>& output, int shift, LockedSlot const& slot);

// The token when given, else the tonic's name in the preference's table.
std::string noteNameWithPreference(SpellingPreference preference, PitchClass tonic, std::string_view rootToken);
// {"root", "mode", "minorScaleType"}; the root falls back to the key's degree-1 name; none when empty.
std::optional<nlohmann::json> localKeyToJson(Key const& key, bool useFlats, bool simplifyAccidentals,
                                             std::string_view rootName);
// [{"type": "rest"} | {"type": "chord", "chord": {symbol, original, root, quality, roman, degree,
// category, intervals[, bass]}}]. Throws std::runtime_error when a chord cannot be named or analysed.
nlohmann::json renderLocalProgressionItems(std::vector<LocalProgressionItem> const& items,
                                           RomanAnalysisKey const& analysisKey, bool simplifyAccidentals);

// "Rock", "Pop + EDM", "Classical", "Jazz + Neo Soul", "Modal Colors: Dark & Exotic",
// "Modal Colors: Light & Dreamy" by normalised name; any other genre as written.
std::string canonicalGenreName(std::string const& genre);

}  // namespace tonquill
