// Whether a process group number still names a clipboard tool's group, and handles (pidfds) that
// name one process exactly; ToolProcess signals a tool's group by number only while this says so.
#pragma once

#include <sys/types.h>

namespace tonquill::host {

// A pidfd for `pid`, close-on-exec; -1 where the kernel gives none. Exact only while the process
// cannot have been reaped (our unreaped child).
int openProcessHandle(pid_t pid);

// `signal` to the process `handle` names, never to a later holder of its pid; false when it has
// been reaped or the kernel cannot (errno says which: ESRCH once it is reaped).
bool signalByHandle(int handle, int signal);

// What we know of a tool started in a group of its own, which its pid numbers.
struct ToolGroup {
    pid_t number = -1;
    int handle = -1;            // a pidfd for the tool, when we have one
    bool exitReported = false;  // its guard reported its exit (it has been reaped)
};

// True when `group`'s number may be signalled now as the tool's group: a member of it is alive in
// our session, and the pid, if a process holds it, is still the tool's. Read from /proc, so the
// kill has to follow at once.
bool stillToolsGroup(ToolGroup const& group);

}  // namespace tonquill::host
