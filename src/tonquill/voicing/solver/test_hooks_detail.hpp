// Scopes through which tests shrink the solver's limits on the calling thread, so that they reach
// the behaviour past a limit without spending its time. Tonquill's own sources and tests only; not installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tonquill::detail {

// While alive, enumerations on this thread stop after `steps` placement steps instead of the usual
// bound (kVoicerPortMaxPlacementSteps). Defined with the enumeration (window_enumeration.cpp).
class VoicerPortStepLimitScope {
public:
    explicit VoicerPortStepLimitScope(std::uint64_t steps);
    ~VoicerPortStepLimitScope();
    VoicerPortStepLimitScope(VoicerPortStepLimitScope const&) = delete;
    VoicerPortStepLimitScope& operator=(VoicerPortStepLimitScope const&) = delete;

private:
    std::uint64_t m_previous;
};

// While alive, solves on this thread work rows out on demand from lists of `size` candidates on
// (0: always), so tests can check that way on small lists too. Defined with the solver (voicer_port.cpp).
class VoicerPortLazyListSizeScope {
public:
    explicit VoicerPortLazyListSizeScope(std::size_t size);
    ~VoicerPortLazyListSizeScope();
    VoicerPortLazyListSizeScope(VoicerPortLazyListSizeScope const&) = delete;
    VoicerPortLazyListSizeScope& operator=(VoicerPortLazyListSizeScope const&) = delete;

private:
    std::size_t m_previous;
};

}  // namespace tonquill::detail
