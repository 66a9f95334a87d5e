// What a window's enumeration is asked (EnumerationRequest) and what it answers (EnumerationResult).
// Shared by candidate generation and the files of a window's enumeration; not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/enumerate/candidate_sink.hpp"

namespace tonquill::detail {

// What to enumerate: a pitch-class set with its bass rule and effective note counts, a floor and a
// ceiling, and how. A probe only asks whether anything fits; a sink takes the voicings of a long answer.
struct EnumerationRequest {
    std::vector<int> const& pitchClasses;
    std::uint16_t requiredBassMask = 0;
    VoicerPortOptions const& options;
    std::int32_t minNotes = 0;
    std::int32_t maxNotes = 0;
    VoicerPortCacheState& caches;
    bool bassFixed = false;
    int firstPitchClass = 0;
    std::int32_t floor = 0;
    std::int32_t ceiling = 0;
    bool probeOnly = false;
    CandidateSink* sink = nullptr;
};

struct EnumerationResult {
    SharedCandidateList list;  // never null; empty when nothing fits or the voicings went to the sink
    std::size_t count = 0;         // voicings of the answer, also those only passed to the sink
    bool cacheHit = false;         // answered from the cache
    bool pruned = false;           // the sink's bound cut voicings off (`count` leaves them out)
};

}  // namespace tonquill::detail
