// The seeded shuffle of suggestion lists: FNV-1a seed of the request's seed text and the
// Fisher-Yates walk with masked draws. Called by the suggestions request in shuffle mode.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "tonquill/generation/suggestions/types.hpp"

namespace tonquill {

// FNV-1a 32-bit over the bytes of the text.
std::uint32_t suggestionSeedHash(std::string_view text);
// Uniform in 0..m-1 by the low bits of one engine output per draw, drawing again when too large.
std::uint32_t drawBelow(std::mt19937& engine, std::uint32_t m);
// From the front: position k swaps with k + j for j drawn below the number of elements left.
void shuffleSuggestions(std::vector<ChordSuggestion>& list, std::mt19937& engine);
// The shuffled order of a score-sorted list: weak smart suggestions dropped, smart ones first with
// the diatonic and the other smart ones each shuffled (and merged when asked), those two parts
// capped to 30 together with at least 8 diatonic ones kept when there are, the rest unshuffled.
void shuffleSmartSuggestions(std::vector<ChordSuggestion>& list, std::mt19937& engine, bool mergeVariants);

}  // namespace tonquill
