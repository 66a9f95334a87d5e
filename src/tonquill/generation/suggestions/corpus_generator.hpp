// Corpus-based ("smart") suggestions: the corpus followers of the last chord, widened, plus bridges.
// Called by the suggestions request.
#pragma once

#include <vector>

#include "tonquill/generation/corpus/chord_corpus.hpp"
#include "tonquill/generation/suggestions/context_cache.hpp"
#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

// Ordered by probability, highest first; the probability is each suggestion's score. Throws what
// corpusRomanForChord and the Roman derivation throw for the context chords.
std::vector<ChordSuggestion> generateCorpusBased(SuggestionContextCache const& cache, ChordCorpus const& corpus);
std::vector<ChordSuggestion> generateCorpusBased(SuggestionContext const& context, ChordCorpus const& corpus);

}  // namespace tonquill
