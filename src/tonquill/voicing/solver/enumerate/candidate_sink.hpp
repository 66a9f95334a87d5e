// The sink a chord's long answer streams into, and the list limits that decide when it does. Read by the
// window enumeration below candidate generation and by the solver's kept selection above it.
#pragma once

#include <cstddef>
#include <optional>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_order.hpp"
#include "tonquill/voicing/solver/enumerate/list_placement.hpp"

namespace tonquill {

// An enumeration with a sink keeps its list, and caches it, only up to this many voicings; a longer
// one passes every voicing through the sink instead, so memory stays bounded.
inline constexpr std::size_t kVoicerPortStoredListLimit = 16384;
// A sink with a bound gets answers longer than this walked in register order instead (cut far
// more by the bound); shorter ones are kept and cached whole as usual.
inline constexpr std::size_t kVoicerPortHandOverLimit = 4096;

// Takes the voicings of a chord's answering enumeration one by one, in enumeration order, when
// there are too many to keep in a list.
class CandidateSink {
public:
    virtual void accept(CandidateVoicing const& voicing) = 0;
    // A bound that lets enumeration skip voicings the sink would drop anyway; such a run is
    // neither kept in full nor cached, and its count covers only the voicings passed on.
    virtual detail::PlacementBound const* placementBound() const { return nullptr; }
    // Forgets every voicing passed so far; from now on they come in another order, and ties go by
    // `order` (none: by arrival, which is enumeration order again).
    virtual void restart(std::optional<EnumerationOrder> order) { (void)order; }

protected:
    ~CandidateSink() = default;
};

}  // namespace tonquill
