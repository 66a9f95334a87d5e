// The style layer planner: fills the lanes of a style layer descriptor with a chord's tones by
// an exhaustive search for the required tones and a greedy fill for the optional ones. Used by plan
// selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/chord_tones.hpp"
#include "tonquill/voicing/harmonic_plan.hpp"
#include "tonquill/voicing/style_layer_descriptors.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

// No plan when the required tones cannot each get a lane of their own. Only the quality counts.
std::optional<HarmonicPlan> buildStyleLayerPlan(StyleLayerDescriptor const& descriptor,
                                                Chord const& chord, VoicingStyle style);

// How well a tone suits a lane; laneIndex is its place in the lane list (layers, then optional
// layers).
double scoreLaneTone(bool tensionOnTop, StyleLayerSlot const& lane, std::size_t laneIndex,
                     bool optionalLane, ChordToneRecord const& tone);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

inline constexpr std::size_t kUnassignedLane = static_cast<std::size_t>(-1);

struct LaneSearchBest {
    bool found = false;
    double score = -1000000000.0;
    std::vector<std::size_t> lanes;  // lane index per required tone
};

// Depth-first over every assignment of requiredTones[nextTone..] to free lanes that accept them;
// keeps the first assignment with the highest total in best. takenLanes and assignment are
// scratch state of the lane list's and the required list's size; both come back as they went in.
void searchLaneAssignment(StyleLayerDescriptor const& descriptor,
                          std::span<StyleLayerSlot const* const> lanes,
                          std::span<bool const> optionalLanes,
                          std::span<ChordToneRecord const> requiredTones, std::size_t nextTone,
                          std::span<bool> takenLanes, std::span<std::size_t> assignment,
                          LaneSearchBest& best, double score);

}  // namespace detail
}  // namespace tonquill
