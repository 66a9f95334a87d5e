/*
 * Hashes seed text and shuffles chord suggestions with an mt19937 engine, so the same seed and
 * list give the same order.
 */
#include "generation/suggestion_shuffle.hpp"

#include <utility>

namespace tonquill {

// 32-bit FNV-1a.
std::uint32_t suggestionSeedHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Rejection sampling in [0, m): the mask covers the smallest power of two at or above m, and
// larger draws are discarded; for m = 5 the mask is 7, so 5 to 7 are drawn again. m must be at
// least 1, since with 0 no value qualifies.
std::uint32_t drawBelow(std::mt19937& engine, std::uint32_t m) {
    int bits = 0;
    while (bits < 32 && (std::uint64_t{1} << bits) < m) ++bits;
    std::uint32_t const mask = bits >= 32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
    while (true) {
        std::uint32_t const value = static_cast<std::uint32_t>(engine()) & mask;
        if (value < m) return value;
    }
}

// Fisher–Yates from the front: position k swaps with a uniformly chosen position from k to n−1.
// Lists of fewer than two items are left unchanged.
void shuffleSuggestions(std::vector<ChordSuggestion>& list, std::mt19937& engine) {
    std::size_t const n = list.size();
    for (std::size_t k = 0; k + 2 <= n; ++k) {
        auto const j = drawBelow(engine, static_cast<std::uint32_t>(n - k));
        if (j != 0) std::swap(list[k], list[k + j]);
    }
}

}  // namespace tonquill
