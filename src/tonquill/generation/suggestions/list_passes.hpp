// In-place passes over the suggestion list: dedupe, removals, sort, merge, partition, normalise, caps.
// Called by the suggestions request; only the sort and the partition reorder survivors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

// Score order: higher first. A score that is not a number orders after every number, so the
// comparison stays a strict weak order whatever the scores hold.
bool scoreOrdersBefore(double a, double b);

void compactByDropMask(std::vector<ChordSuggestion>& list, std::vector<bool> const& drop);

bool isDim7Quality(ChordSuggestion const& suggestion);
// The smallest of r, r+3, r+6, r+9 (mod 12): shared by the four roots of one diminished seventh.
PitchClass dim7CanonicalRoot(PitchClass root);
// Whether the later candidate a should stay instead of the earlier b.
bool preferDiminishedSuggestion(ChordSuggestion const& a, ChordSuggestion const& b, PitchClass nextRoot,
                                bool hasNext);
// Exact duplicates first, then diminished sevenths that are enharmonic inversions of each other.
void dedupeDiminishedApproach(std::vector<ChordSuggestion>& list, SuggestionContext const& context);

// Every suggestion equal to the chord (root, quality symbol, slash bass), all categories.
void removeCurrentChordSuggestions(std::vector<ChordSuggestion>& list, Chord const& chord);
// Smart suggestions on the chord's root in the given variant family.
void removeCurrentVariantFamily(std::vector<ChordSuggestion>& list, Chord const& chord, std::string const& family);
// Highest score first; not stable.
void sortSuggestionsByScore(std::vector<ChordSuggestion>& list);
// Keeps the first suggestion of each variant key; diatonic ones are always kept.
void mergeSuggestionVariants(std::vector<ChordSuggestion>& list);
// Smart suggestions scoring below 0.001 (a NaN score is not below it).
void removeWeakSmartSuggestions(std::vector<ChordSuggestion>& list);
// Smart suggestions before all others by the two-ended exchange (not stable); returns the boundary.
std::size_t partitionSmartFirst(std::vector<ChordSuggestion>& list);
// Smart scores clamped to 0..1; any other category divided by max(its best, 1) and clamped to 0.05..1.
void normalizeScoresPerCategory(std::vector<ChordSuggestion>& list);
// At most 30 smart suggestions and 8 of every other category, in list order.
void capSuggestionsPerCategory(std::vector<ChordSuggestion>& list);

}  // namespace tonquill
