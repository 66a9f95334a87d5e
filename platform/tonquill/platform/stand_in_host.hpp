// The in-process stand-in host for Linux: a virtual clock, the test's thread as the main
// thread, a real scheduler thread, recorded outlet messages, power events, mouse and patchers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tonquill/platform/host_services.hpp"
#include "tonquill/platform/stand_in_patcher.hpp"

namespace tonquill::host {

struct OutletMessage {
    HostObject const* owner = nullptr;
    std::string selector;
    Atoms atoms;
    bool onMainThread = true;
};

// The thread that builds the host is its main thread. Time stands still until advance().
class StandInHost final : public HostServices {
public:
    StandInHost();
    ~StandInHost() override;  // destroy every object, clock and queue first
    StandInHost(StandInHost const&) = delete;
    StandInHost& operator=(StandInHost const&) = delete;

    ClassRegistrationResult registerObjectClass(ObjectClass objectClass) override;
    bool isMainThread() const override;
    void defer(std::function<void()> task) override;
    std::unique_ptr<Outlet> makeOutlet(HostObject& owner, std::string description) override;
    std::unique_ptr<HostClock> makeClock(ClockThread thread, std::function<void()> task) override;
    std::unique_ptr<HostQueue> makeQueue(std::function<void()> task) override;
    std::unique_ptr<PowerRegistration> registerForSystemPower(PowerCallback callback) override;
    bool leftMouseButtonDown() const override;
    ScreenPoint mousePositionGlobal() const override;
    std::string codeFilePath() const override;
    PatcherWorld& patchers() override { return m_patchers; }

    // --- time and the main thread (call from the main thread)
    double now() const;  // virtual milliseconds since the host was built
    // Moves virtual time on by `milliseconds`, firing due clocks in time order: main-thread
    // tasks (deferred calls, queue runs, fired deferring clocks) run here on this thread;
    // scheduler tasks run on the scheduler thread, concurrently. Returns once the scheduler is
    // idle and nothing is left to run up to the new time.
    void advance(double milliseconds);
    // As advance, but returns without waiting for scheduler tasks it started (race tests).
    void advanceWithoutWaiting(double milliseconds);
    // Runs everything runnable now: the same as advance(0).
    void runMainThread() { advance(0.0); }
    void waitForScheduler();
    // Runs `task` on the scheduler thread (as a scheduler-thread object would) and waits.
    void runOnScheduler(std::function<void()> task);

    // --- objects
    bool isRegistered(std::string const& className) const;
    std::vector<std::string> registeredMessages(std::string const& className) const;
    // Builds a box of a registered class in the device patch; null when the class is unknown
    // or the construction throws (the text goes to objectErrors()).
    HostObject* createObject(std::string const& className, Atoms const& arguments = {});
    void deleteObject(HostObject* object);
    // Sends a message to an object from any thread; off the main thread it is deferred.
    void send(HostObject& object, std::string const& selector, Atoms const& atoms = {});
    HostedObject* instanceOf(HostObject const& object) const;
    std::vector<std::string> objectErrors() const;

    // --- outlet messages, in sending order
    std::vector<OutletMessage> outletMessages() const;
    void clearOutletMessages();
    // Refuses the next `count` messages sent through any outlet with this selector ("toJweb"):
    // the send throws std::runtime_error "stand-in host refused the message" and records nothing.
    void refuseOutletMessages(std::string selector, std::size_t count = 1);

    // --- power (main thread): delivered to every live registration
    void deliverPowerMessage(std::uint32_t messageType, std::intptr_t argument = 0);
    void setPowerRegistrationFails(bool fails) { m_powerFails = fails; }
    std::size_t livePowerRegistrations() const;
    std::vector<std::intptr_t> allowedPowerChanges() const;

    // --- mouse, code path, patchers
    void setMouse(bool leftButtonDown, ScreenPoint position);
    void setCodeFilePath(std::string path);
    StandInPatcherWorld& patcherWorld() { return m_patchers; }

    // Internal state shared with the clocks, queues and power registrations.
    struct ClockState;
    struct QueueState;
    struct PowerState;
    struct Object;

private:
    friend class StandInClock;
    friend class StandInQueue;
    friend class StandInOutlet;
    friend class StandInPowerRegistration;

    void advanceTo(double target, bool waitForScheduler);
    bool runOneMainTask();
    void runMainQueue();
    void schedulerLoop();
    void dispatch(HostObject& object, std::string const& selector, Atoms const& atoms);
    void postMain(std::function<void()> task);  // caller holds m_mutex
    double clockNow() const;                    // caller holds m_mutex

    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_schedulerWake;
    std::condition_variable m_schedulerIdle;
    double m_now = 0.0;
    std::uint64_t m_clockSequence = 0;
    std::deque<std::function<void()>> m_mainTasks;
    std::deque<std::pair<std::shared_ptr<ClockState>, std::uint64_t>> m_schedulerTasks;
    std::set<std::shared_ptr<ClockState>> m_clocks;
    bool m_schedulerBusy = false;
    bool m_stopping = false;

    std::map<std::string, ObjectClass> m_classes;
    std::map<std::string, std::vector<std::string>> m_classMessages;
    std::map<HostObject const*, std::unique_ptr<Object>> m_objects;
    std::vector<std::string> m_objectErrors;
    std::vector<OutletMessage> m_outletMessages;
    std::string m_refusedSelector;
    std::size_t m_refusalsLeft = 0;

    std::vector<std::shared_ptr<PowerState>> m_powerRegistrations;
    std::vector<std::intptr_t> m_allowedPowerChanges;
    bool m_powerFails = false;

    bool m_mouseDown = false;
    ScreenPoint m_mousePosition;
    std::string m_codeFilePath;
    StandInPatcherWorld m_patchers;
    std::thread m_scheduler;  // last: it starts after everything it uses
};

// Makes a bundle-shaped folder under `root`: root/tonquill.mxo/Contents/MacOS/tonquill (an
// empty code file) and Contents/Resources holding copies of the files of `resourcesSource`
// (for example the corpus files). Returns the code file's path for setCodeFilePath.
std::string makeStandInBundle(std::string const& root, std::string const& resourcesSource);

}  // namespace tonquill::host
