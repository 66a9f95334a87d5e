// A command-line tool run for the host object (the clipboard's "pbpaste" and "pbcopy"): started
// without a shell, in a process group of its own, one of its standard streams on a pipe to us and
// the other on /dev/null, and ended with everything it started when a deadline or a bound says so.
//
// On Linux a small guard process, blocking every signal it can, is the tool's parent and the reaper
// of what it leaves. When we ask, or die (it sees our end of a socket close), it ends the tool's
// group, then every process re-parented to it, until it has no child left; a tool that exited is
// left alone with what it left running. The tool dies with the guard (PR_SET_PDEATHSIG) and
// reports its pid before it runs, so we end its group ourselves when the guard is gone, but only
// while its number is still the tool's (tool_group_ownership). Elsewhere the tool is our own
// child. No signal handler is installed anywhere.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tonquill::host {

// The executable file `name` found in a folder of PATH (searched as a shell would, without starting
// one); empty when there is none.
std::string findOnPath(char const* name);

class ToolProcess {
public:
    using Clock = std::chrono::steady_clock;
    // Which of the tool's standard streams is our pipe.
    enum class Stream { output, input };

    // Starts `path` (argument 0 `name`); nullopt when it cannot be started at all.
    static std::optional<ToolProcess> start(std::string const& path, char const* name, Stream stream);

    ToolProcess(ToolProcess&& other) noexcept;
    ToolProcess(ToolProcess const&) = delete;
    ToolProcess& operator=(ToolProcess const&) = delete;
    ToolProcess& operator=(ToolProcess&&) = delete;
    // Ends the group unless the tool has been seen to exit.
    ~ToolProcess();

    // Our end of the pipe, non-blocking: the tool's output to read, or its input to write (a write
    // there can raise SIGPIPE: the caller blocks it).
    int pipe() const { return m_pipe; }
    void closePipe();

    // The tool's wait status once it has exited (-1 when it could not run, or the guard is gone);
    // nullopt when it has not exited by `deadline`.
    std::optional<int> waitForExit(Clock::time_point deadline);

    // Ends the tool's whole group (SIGKILL), on Linux with what was re-parented to the guard, and
    // reaps it.
    void endGroup();

private:
    ToolProcess() = default;
    bool takeReport(Clock::time_point deadline);
    void release();
    void takeToolHandle();
    void endGroupWithoutGuard();

    int m_pipe = -1;
    pid_t m_pid = -1;           // the guard on Linux, else the tool
    int m_control = -1;         // Linux: a socket; closing it without a word ends the group
    int m_report = -1;          // Linux: the tool's pid, its wait status, then end of file
    pid_t m_tool = -1;          // Linux: the tool's pid, which names its group, once reported
    int m_toolHandle = -1;      // Linux: the tool's pidfd, sent by the guard, where the kernel has them
    int m_guardHandle = -1;     // Linux: the guard's pidfd, likewise
    bool m_guardGone = false;   // Linux: the report has ended
    bool m_groupEnded = false;  // Linux: the guard reported that it ended and reaped the group
    std::optional<int> m_status;
};

// Milliseconds to `deadline` for poll, rounded up so a wait never ends early; 0 once past.
int pollMilliseconds(ToolProcess::Clock::time_point deadline);

}  // namespace tonquill::host
