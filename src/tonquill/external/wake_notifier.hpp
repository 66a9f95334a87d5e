// The object's registration for system power notifications: sleep questions are allowed at once
// and a power-on calls onWake. Held by the host object, which arms its wake timer from onWake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tonquill/platform/host_services.hpp"

namespace tonquill::host {

class WakeNotifier {
public:
    WakeNotifier() = default;
    ~WakeNotifier();  // stop(), then onWake is destroyed
    WakeNotifier(WakeNotifier const&) = delete;
    WakeNotifier& operator=(WakeNotifier const&) = delete;

    // Sets onWake and registers; a failed registration leaves the notifier inactive (not
    // reported). Does nothing when already active.
    void start(HostServices& host, std::function<void()> onWake);
    // Deregisters and clears onWake; safe when inactive.
    void stop() noexcept;
    bool active() const noexcept { return m_registration != nullptr; }

    // The power callback: sleep questions are allowed, power-on calls onWake.
    void handleSystemPowerMessage(std::uint32_t messageType, std::intptr_t argument);

private:
    std::unique_ptr<PowerRegistration> m_registration;
    std::function<void()> m_onWake;
};

}  // namespace tonquill::host
