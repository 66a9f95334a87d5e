/*
 * Connects an object to the host's system power notifications. start stores the wake callback and
 * registers a host callback that forwards each message to handleSystemPowerMessage. stop drops
 * that registration and then the callback.
 */
#include "tonquill/external/wake_notifier.hpp"

namespace tonquill::host {

WakeNotifier::~WakeNotifier() { stop(); }

void WakeNotifier::start(HostServices& host, std::function<void()> onWake) {
    if (active()) return;
    m_onWake = std::move(onWake);
    // The host callback captures `this`, so the registration must be released, through stop or the
    // destructor, before the notifier is gone.
    m_registration = host.registerForSystemPower(
        [this](std::uint32_t messageType, std::intptr_t argument) { handleSystemPowerMessage(messageType, argument); });
}

void WakeNotifier::stop() noexcept {
    if (!active()) return;
    m_registration.reset();
    m_onWake = nullptr;
}

void WakeNotifier::handleSystemPowerMessage(std::uint32_t messageType, std::intptr_t argument) {
    switch (messageType) {
        case powerMessageCanSystemSleep:
        case powerMessageSystemWillSleep:
            // Sleep messages are acknowledged through the registration, passing the message's
            // argument back unchanged.
            if (m_registration) m_registration->allowPowerChange(argument);
            break;
        case powerMessageSystemHasPoweredOn:
            if (m_onWake) m_onWake();
            break;
        default:
            break;
    }
}

}  // namespace tonquill::host
