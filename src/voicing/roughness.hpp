// Sensory roughness of a MIDI voicing from harmonic partials on a critical-bandwidth curve,
// cached per exact note list. Called by voicer-port scoring.
#pragma once

#include <vector>

#include "voicing/voicer_port_cache.hpp"

namespace tonquill {

// 0 for fewer than two notes; otherwise a value >= 0, read from or stored in the roughness cache of
// `caches`. The note order does not change the value but the list as given is the cache key.
// Notes outside 0-127 are priced from the same pitch formula, never from outside the table.
double voicingRoughness(std::vector<int> const& voicing, VoicerPortCacheState& caches);

namespace detail {

// Uncached evaluations; a negative result means "0, not worth caching" (too few partials).
// Straight from the partials: sort, merge, then every close pair.
double roughnessFromPartials(std::vector<int> const& voicing);
// The same sum over the precomputed pair weights (falls back to the above for notes outside 0-127).
double roughnessFromPairTable(std::vector<int> const& voicing);

}  // namespace detail

}  // namespace tonquill
