// One enumeration of candidate voicings: every voicing of a pitch-class set between one floor and
// one ceiling, answered from the cache, kept whole, streamed to a sink or only probed. Internal to
// candidate generation (candidates.cpp); not installed. The order a call meets its files is in the
// solver's README ("Reading one enumeration").
#pragma once

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_request_detail.hpp"

namespace tonquill::detail {

// The enumeration behind both the public call and the relaxation probes. A probe stops at the first
// voicing and stores nothing, so a binary search costs one full enumeration (of the window finally
// chosen) instead of one per successful probe. Throws the errors of enumeratePitchClassSetVoicings.
EnumerationResult enumerateVoicings(EnumerationRequest const& request);

// An empty candidate list (a new one each call).
SharedCandidateList emptyCandidateList();

}  // namespace tonquill::detail
