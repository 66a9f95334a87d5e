// System power notifications: the sleep questions and the power-on report, delivered on the
// main thread. Used by the host object's wake notifier.
#pragma once

#include <cstdint>
#include <functional>

namespace tonquill::host {

// Message types of the power callback.
inline constexpr std::uint32_t powerMessageCanSystemSleep = 0xE0000270;
inline constexpr std::uint32_t powerMessageSystemWillSleep = 0xE0000280;
inline constexpr std::uint32_t powerMessageSystemHasPoweredOn = 0xE0000300;

// Called on the main thread with the message type and its argument.
using PowerCallback = std::function<void(std::uint32_t messageType, std::intptr_t argument)>;

// A live registration; destroying it deregisters (after that the callback is never called).
class PowerRegistration {
public:
    virtual ~PowerRegistration() = default;

    // Answers a sleep question (the argument of its message) with "allowed".
    virtual void allowPowerChange(std::intptr_t argument) = 0;
};

}  // namespace tonquill::host
