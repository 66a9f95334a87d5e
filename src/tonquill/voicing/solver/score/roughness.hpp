// Sensory roughness of a MIDI voicing from harmonic partials on a critical-bandwidth curve,
// cached per exact note list. Called by voicer-port scoring.
#pragma once

#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/score/harmonic_partial_table.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill {

// 0 for fewer than two notes; otherwise a value >= 0, read from or stored in the roughness cache of
// `caches`. The note order does not change the value but the list as given is the cache key.
// Notes outside 0-127 are priced from the same pitch formula, never from outside the table.
double voicingRoughness(std::vector<int> const& voicing, VoicerPortCacheState& caches);

// A value never above voicingRoughness(voicing), from per-note and note-pair sums built once: the
// same quantity summed in another order, less a margin far beyond that rounding. 0 when the notes
// leave 0-127 (or the pair table is unusable). Cheap: one table read per pair of notes. Summed in the
// form the calling thread runs now (kernel_form.hpp).
double voicingRoughnessFloor(std::vector<int> const& voicing);

// voicingRoughnessFloor with its sums in `form`, for a caller that reads the form once (a scorer,
// when it is made) and then pays nothing for it per voicing.
using RoughnessFloor = double (*)(std::vector<int> const& voicing);
RoughnessFloor roughnessFloorIn(detail::KernelForm form);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

// The roughness sums split by note: with A_i the summed amplitude at distinct frequency i, the
// numerator sum_{i<j} w_ij A_i A_j and the energy sum_i A_i^2 are sums over pairs of partials, so
// they add up from each note with itself and each pair of notes. Every entry is >= 0.
struct NoteRoughnessTables {
    double selfNumerator[kHarmonicTableNotes] = {};
    double selfEnergy[kHarmonicTableNotes] = {};
    double crossNumerator[kHarmonicTableNotes][kHarmonicTableNotes] = {};  // a note with itself: twice its own
    double crossEnergy[kHarmonicTableNotes][kHarmonicTableNotes] = {};     // counted twice in the energy
};

// The tables behind voicingRoughnessFloor (notes 0-127), for bounds over partial voicings; null
// when the pair table is unusable.
NoteRoughnessTables const* noteRoughnessTables();

// Uncached evaluations; a negative result means "0, not worth caching" (too few partials).
// Straight from the partials: sort, merge, then every close pair.
double roughnessFromPartials(std::vector<int> const& voicing);
// The same sum over the precomputed pair weights (falls back to the above for notes outside 0-127).
double roughnessFromPairTable(std::vector<int> const& voicing);

}  // namespace detail

}  // namespace tonquill
