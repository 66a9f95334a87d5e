// Which corpus tokens the suggestion pipeline looks up for the chords of its rule-based generators
// (scoring and the widening of rare tokens), and whether the chord corpus holds them.
// Called by the build stage, which writes the result to data/corpus/lookup-coverage.txt.
#pragma once

#include <string>

#include "corpus/chord_corpus_builder.hpp"

namespace tonquill::corpus_tool {

// Text listing, for C major against the major corpus and A minor against the minor corpus, every
// such token with "row" (it has followers), "follower" (some token leads to it) or "absent", plus
// the widening lookups of tokens with fewer than five followers.
std::string lookupCoverage(ChordCorpusTables const& major, ChordCorpusTables const& minor);

}  // namespace tonquill::corpus_tool
