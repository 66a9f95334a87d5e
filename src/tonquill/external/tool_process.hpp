// A command-line tool run for the host object (the clipboard's "pbpaste" and "pbcopy"): started
// without a shell, in a process group of its own, one of its standard streams on a pipe to us and
// the other on /dev/null, and ended with everything it started when a deadline or a bound says so.
//
// On Linux a small guard process stands between us and the tool: it blocks every signal it can,
// is the tool's parent and the reaper of whatever the tool leaves behind, and ends the tool's whole
// group when we ask or when we die (it sees our end of a pipe close), so a host killed in the
// middle of a read leaves no process of that group running. The tool itself also dies with the
// guard (PR_SET_PDEATHSIG). Elsewhere the tool is our own child; a deadline or a bound still ends
// its group. No signal handler is installed anywhere.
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

    // Our end of the pipe, non-blocking: the tool's output to read, or its input to write.
    int pipe() const { return m_pipe; }
    void closePipe();

    // The tool's wait status once it has exited (-1 when it could not run); nullopt when it has
    // not exited by `deadline`.
    std::optional<int> waitForExit(Clock::time_point deadline);

    // Ends the tool's whole group (SIGKILL) and reaps it.
    void endGroup();

private:
    ToolProcess() = default;
    void release();

    int m_pipe = -1;
    pid_t m_pid = -1;           // the guard on Linux, else the tool
    int m_control = -1;         // Linux: closing it without a word ends the group
    int m_report = -1;          // Linux: the tool's wait status, then end of file
    std::optional<int> m_status;
};

// Milliseconds to `deadline` for poll, rounded up so a wait never ends early; 0 once past.
int pollMilliseconds(ToolProcess::Clock::time_point deadline);

}  // namespace tonquill::host
