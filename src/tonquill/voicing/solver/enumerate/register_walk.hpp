// Candidate voicings of one chord built from the lowest note up, so a bound settles the bass terms first.
// Internal to candidate enumeration, which hands long answers for a bounded selection to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tonquill/voicing/solver/enumerate/placement.hpp"

namespace tonquill::detail {

// The same voicings as enumeration lists (every set of distinct grid notes in the window covering
// the chord's pitch classes, with the size, span and bass rules), in another order.
struct RegisterWalkInput {
    std::vector<int> set;  // distinct pitch classes, ascending
    std::vector<std::int64_t> bases;
    std::int64_t floor = 0;  // notes within [floor, ceiling]
    std::int64_t ceiling = 0;
    std::int64_t minSpan = 0;
    std::int64_t maxSpan = 0;
    std::int64_t smallest = 0;  // note counts, the fixed bass included
    std::int64_t largest = 0;
    bool allowDoubling = false;    // without it every pitch class sounds once
    bool bassFixed = false;        // the lowest note has pitch class bassPc
    int bassPc = 0;
    std::uint16_t requiredBassMask = 0;  // otherwise the lowest note's pitch class is one of these
};

// Passes every voicing the bound does not rule out to `emit` (complete and ascending). Costs the
// budget one step per node; returns false when it ran out (the voicings passed are then partial).
bool walkRegisterOrder(RegisterWalkInput const& input, PlacementBound const& bound, PlacementBudget& budget,
                       PlacementSink const& emit);

// How many voicings the input allows (those a walk without a bound passes), counted by note sets
// rather than one by one and no further than `limit`; nullopt when the chord has more than eight
// pitch classes or sizes past 24 (the count would cost too much).
std::optional<std::size_t> countRegisterVoicings(RegisterWalkInput const& input, std::size_t limit);

}  // namespace tonquill::detail
