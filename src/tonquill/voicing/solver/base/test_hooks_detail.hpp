// Scopes through which tests shrink the solver's limits on the calling thread, so that they reach
// the behaviour past a limit without spending its time. Tonquill's own sources and tests only; not installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tonquill::detail {

// While alive, enumerations on this thread stop after `steps` placement steps instead of the usual
// bound (kVoicerPortMaxPlacementSteps). Defined with the enumeration (window_enumeration.cpp).
class PlacementStepLimitScope {
public:
    explicit PlacementStepLimitScope(std::uint64_t steps);
    ~PlacementStepLimitScope();
    PlacementStepLimitScope(PlacementStepLimitScope const&) = delete;
    PlacementStepLimitScope& operator=(PlacementStepLimitScope const&) = delete;

private:
    std::uint64_t m_previous;
};

// While alive, solves on this thread work rows out on demand from lists of `size` candidates on
// (0: always), so tests can check that way on small lists too. Defined with the solver (voicer_port.cpp).
class LazyListSizeScope {
public:
    explicit LazyListSizeScope(std::size_t size);
    ~LazyListSizeScope();
    LazyListSizeScope(LazyListSizeScope const&) = delete;
    LazyListSizeScope& operator=(LazyListSizeScope const&) = delete;

private:
    std::size_t m_previous;
};

}  // namespace tonquill::detail
