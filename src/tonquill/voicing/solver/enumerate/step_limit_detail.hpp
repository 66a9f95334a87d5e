// The step limit of a window's enumeration: the bound, the thread's current limit, and the scope
// through which tests shrink it. Shared by the files of a window's enumeration and the solver's
// tests; not installed.
#pragma once

#include <cstdint>

namespace tonquill {

// Upper bound on placement steps of one enumeration, searches that find little or nothing included.
// Far above what any anchor automatic voice leading derives can ask (at most twelve notes on a
// four-octave grid); only options set by hand, or a twelve-note anchor spanning three octaves and
// more over a chord of seven or more pitch classes, reach it, and then the voicings found so far
// are the answer.
inline constexpr std::uint64_t kVoicerPortMaxPlacementSteps = 400'000'000;

}  // namespace tonquill

namespace tonquill::detail {

// The placement steps an enumeration on this thread may take: kVoicerPortMaxPlacementSteps but
// inside a PlacementStepLimitScope.
inline std::uint64_t& threadStepLimit() {
    thread_local std::uint64_t steps = kVoicerPortMaxPlacementSteps;
    return steps;
}

inline std::uint64_t placementStepLimit() { return threadStepLimit(); }

// While alive, enumerations on this thread stop after `steps` placement steps instead of
// kVoicerPortMaxPlacementSteps, so that tests reach the behaviour past the limit without
// spending its time.
class PlacementStepLimitScope {
public:
    explicit PlacementStepLimitScope(std::uint64_t steps) : m_previous(threadStepLimit()) {
        threadStepLimit() = steps;
    }
    ~PlacementStepLimitScope() { threadStepLimit() = m_previous; }
    PlacementStepLimitScope(PlacementStepLimitScope const&) = delete;
    PlacementStepLimitScope& operator=(PlacementStepLimitScope const&) = delete;

private:
    std::uint64_t m_previous;
};

}  // namespace tonquill::detail
