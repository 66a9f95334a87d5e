// The sink a chord's long answer streams into, and the limits of one enumeration. Read by the
// window enumeration below candidate generation and by the solver's kept selection above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/enumerate/enumeration_order.hpp"
#include "tonquill/voicing/solver/enumerate/placement.hpp"

namespace tonquill {

// Upper bound on placement steps of one enumeration, searches that find little or nothing included.
// Far above what any anchor automatic voice leading derives can ask (at most twelve notes on a
// four-octave grid); only options set by hand, or a twelve-note anchor spanning three octaves and
// more over a chord of seven or more pitch classes, reach it, and then the voicings found so far
// are the answer.
inline constexpr std::uint64_t kVoicerPortMaxPlacementSteps = 400'000'000;
// An enumeration with a sink keeps its list, and caches it, only up to this many voicings; a longer
// one passes every voicing through the sink instead, so memory stays bounded.
inline constexpr std::size_t kVoicerPortStoredListLimit = 16384;
// A sink with a bound gets answers longer than this walked in register order instead (cut far
// more by the bound); shorter ones are kept and cached whole as usual.
inline constexpr std::size_t kVoicerPortHandOverLimit = 4096;
// The grid never reaches past these octaves (notes -12 to 143), whatever the options ask.
inline constexpr int kVoicerPortGridLowestOctave = -6;
inline constexpr int kVoicerPortGridHighestOctave = 6;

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
