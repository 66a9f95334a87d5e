// The final raw score of a suggestion and the removal of diatonic variants the context subsumes.
// Called by the suggestions request after every generator has run.
#pragma once

#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/suggestions/context_cache.hpp"
#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

// Smart suggestions come out clamped to 0..1, the others unclamped. corpus may be null. Throws
// what corpusRomanForChord throws for the last previous chord, the next chord or the candidate.
double scoreSuggestion(ChordSuggestion const& suggestion, SuggestionContextCache const& cache,
                       ChordCorpus const* corpus);
// The same with the context's aggregates worked out for this one call.
double scoreSuggestion(ChordSuggestion const& suggestion, SuggestionContext const& context,
                       ChordCorpus const* corpus);

double averageContextToneCount(SuggestionContext const& context);

// Of two diatonic suggestions on one root whose interval lists nest, keeps the one whose size is
// nearer the context's average tone count (the larger on a tie).
void applyContextSubsumption(std::vector<ChordSuggestion>& list, SuggestionContext const& context);
void applyContextSubsumption(std::vector<ChordSuggestion>& list, double averageToneCount);

}  // namespace tonquill
