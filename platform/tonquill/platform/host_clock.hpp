// A host clock: runs a task once after a delay, on the scheduler thread or deferred to the main
// thread. Used by the wake timer, the reply-drain timer and the pop-out's poll and save timers.
#pragma once

namespace tonquill::host {

enum class ClockThread {
    scheduler,  // the task runs on the host's scheduler thread, beside the main thread
    main,       // the clock fires on the scheduler and the task then runs on the main thread
};

class HostClock {
public:
    // Cancels as unset() does; destroy clocks before the host that made them.
    virtual ~HostClock() = default;

    // Arms the clock to run its task once, `milliseconds` from now (0 is the next turn).
    // Arming an armed clock replaces its time. Callable from any thread, also from the task.
    virtual void delay(double milliseconds) = 0;

    // Cancels a pending run, also one already fired but not yet run on the main thread. When
    // the task is running on another thread, waits for it to return (so an owner may free
    // what the task uses right after); from inside the task itself it does not wait.
    virtual void unset() = 0;

    // True while a run is pending (armed, or fired and not yet run).
    virtual bool armed() const = 0;
};

}  // namespace tonquill::host
