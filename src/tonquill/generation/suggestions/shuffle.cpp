/*
 * Shuffles suggestion lists reproducibly from a seed. A text seed is hashed, draws below a bound
 * are made by masking and rejecting, and a front-to-back swap walk shuffles a list. The smart
 * shuffle splits a score-sorted list into diatonic smart, other smart and the rest. It shuffles
 * the first two separately, optionally merges variants in all three, and caps the first two
 * together.
 */
#include "tonquill/generation/suggestions/shuffle.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "tonquill/generation/suggestions/list_passes.hpp"

namespace tonquill {

std::uint32_t suggestionSeedHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::uint32_t drawBelow(std::mt19937& engine, std::uint32_t m) {
    int bits = 0;
    while (bits < 32 && (std::uint64_t{1} << bits) < m) ++bits;
    std::uint32_t const mask = bits >= 32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
    while (true) {
        std::uint32_t const value = static_cast<std::uint32_t>(engine()) & mask;
        if (value < m) return value;
    }
}

void shuffleSuggestions(std::vector<ChordSuggestion>& list, std::mt19937& engine) {
    std::size_t const n = list.size();
    // The walk stops before the last element, which has nothing left to swap with, so lists of 0
    // or 1 stay unchanged.
    for (std::size_t k = 0; k + 2 <= n; ++k) {
        auto const j = drawBelow(engine, static_cast<std::uint32_t>(n - k));
        if (j != 0) std::swap(list[k], list[k + j]);
    }
}

void shuffleSmartSuggestions(std::vector<ChordSuggestion>& list, std::mt19937& engine, bool mergeVariants) {
    constexpr std::size_t kListCap = 30;
    constexpr std::size_t kDiatonicFloor = 8;
    removeWeakSmartSuggestions(list);
    std::size_t const boundary = partitionSmartFirst(list);

    std::vector<ChordSuggestion> diatonic;
    std::vector<ChordSuggestion> chromatic;
    std::vector<ChordSuggestion> rest;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto& part = i >= boundary ? rest : list[i].isDiatonic ? diatonic : chromatic;
        part.push_back(std::move(list[i]));
    }
    shuffleSuggestions(diatonic, engine);
    shuffleSuggestions(chromatic, engine);
    if (mergeVariants) {
        mergeSuggestionVariants(diatonic);
        mergeSuggestionVariants(chromatic);
        mergeSuggestionVariants(rest);
    }
    // Diatonic room is what the chromatic part leaves of 30, but at least 8 diatonic are kept when
    // there are that many; chromatic then fills what diatonic leaves. For example, 26 chromatic
    // and 12 diatonic give room 4, keep 8 diatonic and 22 chromatic.
    std::size_t const room = chromatic.size() > kListCap ? 0 : kListCap - chromatic.size();
    std::size_t const keepDiatonic = std::min(std::max(room, kDiatonicFloor), diatonic.size());
    diatonic.resize(keepDiatonic);
    chromatic.resize(std::min(kListCap - keepDiatonic, chromatic.size()));

    list.clear();
    list.reserve(diatonic.size() + chromatic.size() + rest.size());
    for (auto* part : {&diatonic, &chromatic, &rest}) std::move(part->begin(), part->end(), std::back_inserter(list));
}

}  // namespace tonquill
