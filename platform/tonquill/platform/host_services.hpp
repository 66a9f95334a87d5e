// Everything the host object asks of the music host: classes, threads, outlets, clocks, queues,
// power notifications, the mouse, the code file's path and the patcher world.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tonquill/platform/atom.hpp"
#include "tonquill/platform/host_clock.hpp"
#include "tonquill/platform/host_object.hpp"
#include "tonquill/platform/host_queue.hpp"
#include "tonquill/platform/object_class.hpp"
#include "tonquill/platform/outlet.hpp"
#include "tonquill/platform/patcher.hpp"
#include "tonquill/platform/power_notifications.hpp"

namespace tonquill::host {

class HostServices {
public:
    virtual ~HostServices() = default;

    // Registers a class once per process. To learn its messages the host builds one complete
    // instance with no arguments and destroys it again; when that construction throws nothing
    // is registered and the result carries the text.
    virtual ClassRegistrationResult registerObjectClass(ObjectClass objectClass) = 0;

    virtual bool isMainThread() const = 0;
    // Runs the task on the main thread later, after the caller returns; tasks keep their order.
    virtual void defer(std::function<void()> task) = 0;

    virtual std::unique_ptr<Outlet> makeOutlet(HostObject& owner, std::string description) = 0;
    virtual std::unique_ptr<HostClock> makeClock(ClockThread thread, std::function<void()> task) = 0;
    virtual std::unique_ptr<HostQueue> makeQueue(std::function<void()> task) = 0;

    // Null when the registration fails (the object then has no wake handling).
    virtual std::unique_ptr<PowerRegistration> registerForSystemPower(PowerCallback callback) = 0;

    virtual bool leftMouseButtonDown() const = 0;
    virtual ScreenPoint mousePositionGlobal() const = 0;

    // Path of the loaded code file (inside the bundle: ".../name.mxo/Contents/MacOS/name"),
    // or the empty text when it cannot be found.
    virtual std::string codeFilePath() const = 0;

    virtual PatcherWorld& patchers() = 0;
};

}  // namespace tonquill::host
