// A host queue: asks for one low-priority run of a task on the main thread. Used by the
// compile-result installer and the bridge reply drain.
#pragma once

namespace tonquill::host {

class HostQueue {
public:
    // Cancels as unset() does; destroy queues before the host that made them.
    virtual ~HostQueue() = default;

    // Asks for one run on the main thread; callable from any thread. Sets before the run give
    // one run; a set from inside the task asks for another.
    virtual void set() = 0;

    // Cancels a pending run (main thread).
    virtual void unset() = 0;
};

}  // namespace tonquill::host
