#include "tonquill/external/tool_group_ownership.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <dirent.h>
#include <sys/syscall.h>
#endif

namespace tonquill::host {

#if defined(__linux__) && defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)

int openProcessHandle(pid_t pid) {
    // A pidfd is close-on-exec from the start.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool signalByHandle(int handle, int signal) {
    if (handle < 0) {
        errno = EBADF;
        return false;
    }
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
}

#else

int openProcessHandle(pid_t) {
    errno = ENOSYS;
    return -1;
}

bool signalByHandle(int, int) {
    errno = ENOSYS;
    return false;
}

#endif

#ifdef __linux__

namespace {

// What /proc shows of a group number: whether a process holds it as its pid, and its live members
// (a zombie holds nothing any more), in our session or not.
struct GroupSight {
    bool pidHeld = false;
    bool liveMember = false;
    bool liveMemberInSession = false;
};

GroupSight look(pid_t group, pid_t session) {
    GroupSight sight;
    DIR* const processes = ::opendir("/proc");
    if (processes == nullptr) return sight;
    std::string const number = std::to_string(group);
    while (dirent const* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::string const path = std::string("/proc/") + entry->d_name + "/stat";
        int const file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file == -1) continue;
        char text[512];
        ssize_t const got = ::read(file, text, sizeof text - 1);
        ::close(file);
        if (got <= 0) continue;
        text[got] = '\0';
        if (number == entry->d_name) sight.pidHeld = true;
        // "PID (NAME) STATE PPID PGRP SESSION ...": the name may hold spaces and parentheses.
        std::string_view const fields(text, static_cast<std::size_t>(got));
        std::size_t const nameEnd = fields.rfind(')');
        char state = 0;
        int member = 0;
        int memberSession = 0;
        if (nameEnd == std::string_view::npos ||
            std::sscanf(text + nameEnd + 1, " %c %*d %d %d", &state, &member, &memberSession) != 3) {
            continue;
        }
        if (member != group || state == 'Z' || state == 'X') continue;
        sight.liveMember = true;
        if (memberSession == session) sight.liveMemberInSession = true;
    }
    ::closedir(processes);
    return sight;
}

}  // namespace

bool stillToolsGroup(ToolGroup const& group) {
    if (group.number <= 0) return false;
    // The tool's own process, a zombie included, keeps its pid and so the number: nothing else can
    // lead a group of that number meanwhile. Once it has been reaped, the pid is free.
    bool toolHoldsPid = false;
    bool exitKnown = group.exitReported;
    if (signalByHandle(group.handle, 0)) {
        toolHoldsPid = true;
    } else if (errno == ESRCH) {
        exitKnown = true;
    }
    pid_t const session = ::getsid(0);
    GroupSight const sight = look(group.number, session);
    if (!sight.liveMember) return false;
    // The tool is gone and a process holds its pid: the number came free and is another's now.
    if (exitKnown && !toolHoldsPid && sight.pidHeld) return false;
    // The tool was started in our session; a group with no live member here is not its group.
    return session != -1 && sight.liveMemberInSession;
}

#else

bool stillToolsGroup(ToolGroup const&) { return false; }

#endif

}  // namespace tonquill::host
