// Candidate voicings of one chord built from the lowest note up, so a bound settles the bass terms first.
// Internal to candidate enumeration, which hands long answers for a bounded selection to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tonquill/voicing/solver/enumerate/list_placement.hpp"
#include "tonquill/voicing/solver/enumerate/register_walk_input.hpp"

namespace tonquill::detail {

// Passes every voicing the bound does not rule out to `emit` (complete and ascending). Costs the
// budget one step per node; returns false when it ran out (the voicings passed are then partial).
bool walkRegisterOrder(RegisterWalkInput const& input, PlacementBound const& bound, PlacementBudget& budget,
                       PlacementSink const& emit);

// How many voicings the input allows (those a walk without a bound passes), counted by note sets
// rather than one by one and no further than `limit`; nullopt when the chord has more than eight
// pitch classes or sizes past 24 (the count would cost too much).
std::optional<std::size_t> countRegisterVoicings(RegisterWalkInput const& input, std::size_t limit);

}  // namespace tonquill::detail
