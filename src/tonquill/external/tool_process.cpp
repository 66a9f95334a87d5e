#include "tonquill/external/tool_process.hpp"

#include "tonquill/external/tool_group_ownership.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#else
#include <spawn.h>
extern char** environ;
#endif

namespace tonquill::host {

namespace {

// Both ends close on exec, so no tool started meanwhile holds them.
bool cloexecPipe(int ends[2]) {
#ifdef __linux__
    return ::pipe2(ends, O_CLOEXEC) == 0;
#else
    if (::pipe(ends) != 0) return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
#endif
}

void closeIfOpen(int& descriptor) {
    if (descriptor >= 0) ::close(std::exchange(descriptor, -1));
}

#ifdef __linux__

// The word that tells the guard to leave the tool's group alone: the tool has exited and what it
// left running (a clipboard owner such as xclip's) is meant to stay.
constexpr char kLeave = 'l';

// How long the guard may take to end and reap the group once asked; also how long we wait for a
// group we end without it to be gone.
constexpr auto kGuardGrace = std::chrono::seconds(2);

// One report, written whole in one write (atomic on a pipe): the tool's pid, which names its
// group, from the tool's process before it runs the tool; its wait status from the guard; last,
// from the guard, that it has ended and reaped the group (so we never take its end for a death,
// even where a SIGCHLD ignored has the kernel reap it unseen).
struct Report {
    int kind;
    int value;
};
constexpr int kToolStarted = 1;
constexpr int kToolExited = 2;
constexpr int kGroupEnded = 3;
static_assert(sizeof(pid_t) == sizeof(int));

// In the guard's child, so async-signal-safe calls only (the host may have other threads): the
// tool in its own group, reported, dead with the guard, our pipe on `piped`, /dev/null on its
// other standard stream, and no signal blocked, SIGPIPE at its default, as a fresh process has
// them.
[[noreturn]] void execTool(pid_t guard, char const* path, char* const* arguments, int toolEnd, int piped, int report) {
    ::setpgid(0, 0);
    Report const started{kToolStarted, ::getpid()};
    ssize_t const written = ::write(report, &started, sizeof started);
    static_cast<void>(written);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != guard) ::_exit(127);
    if (toolEnd == piped) {
        ::fcntl(piped, F_SETFD, 0);
    } else {
        ::dup2(toolEnd, piped);
    }
    int const other = piped == STDIN_FILENO ? STDOUT_FILENO : STDIN_FILENO;
    int const null = ::open("/dev/null", O_RDWR);
    if (null != -1 && null != other) {
        ::dup2(null, other);
        ::close(null);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(path, arguments);
    ::_exit(127);
}

// True while a child of this process is in the group `group`, so its number still names it.
bool groupHasChildren(pid_t group) {
    siginfo_t info{};
    return ::waitid(P_PGID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// "/proc/self/task/TID/children" for the calling thread, built without allocating.
void childrenListPath(char (&path)[64], pid_t thread) {
    static constexpr char kStart[] = "/proc/self/task/";
    static constexpr char kEnd[] = "/children";
    char digits[16];
    int count = 0;
    for (auto left = static_cast<unsigned long>(thread); count == 0 || left != 0; left /= 10) {
        digits[count++] = static_cast<char>('0' + left % 10);
    }
    std::size_t at = 0;
    for (char const c : std::string_view(kStart)) path[at++] = c;
    while (count > 0) path[at++] = digits[--count];
    for (char const c : std::string_view(kEnd)) path[at++] = c;
    path[at] = '\0';
}

// SIGKILL to every child of this process listed in `list` (a child's number cannot be reused
// before we reap it); how many were listed, or -1 when the list cannot be read.
int killListedChildren(char const* list) {
    int const file = ::open(list, O_RDONLY | O_CLOEXEC);
    if (file == -1) return -1;
    int listed = 0;
    long pid = 0;
    auto const end = [&] {
        if (pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ++listed;
        }
        pid = 0;
    };
    char text[256];
    for (;;) {
        ssize_t const got = ::read(file, text, sizeof text);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (char const c : std::string_view(text, static_cast<std::size_t>(got))) {
            if (c < '0' || c > '9') {
                end();
            } else if (pid < 100'000'000) {
                pid = pid * 10 + (c - '0');
            }
        }
    }
    end();
    ::close(file);
    return listed;
}

// One byte on the control socket with room for one descriptor beside it: how the guard passes the
// tool's handle. Built in place (it points into itself), with no allocation, so the guard may too.
struct HandleMessage {
    char word = 'h';
    iovec part{&word, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    HandleMessage() {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof space;
    }
    HandleMessage(HandleMessage const&) = delete;
    HandleMessage& operator=(HandleMessage const&) = delete;
};

// Sends `handle` (the tool's pidfd) to us over the control socket, in the guard, while the tool is
// its unreaped child, so the handle names the tool and nothing that takes its pid later.
void sendHandle(int control, int handle) {
    HandleMessage sent;
    msghdr& message = sent.message;
    cmsghdr* const header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &handle, sizeof handle);
    ssize_t const written = ::sendmsg(control, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    static_cast<void>(written);
}

// After the tool's group: every process re-parented to the guard (a descendant that left the group
// with setpgid or setsid, once its parent died), then theirs as they die in turn, until the guard
// has no child left. Without the list of its children they are left to init, as before.
void endReparented() {
    char list[64];
    childrenListPath(list, ::getpid());  // the guard has one thread
    for (;;) {
        pid_t ended = 0;
        do {
            ended = ::waitpid(-1, nullptr, WNOHANG);
        } while (ended > 0 || (ended == -1 && errno == EINTR));
        if (ended == -1) return;  // no child left
        if (killListedChildren(list) <= 0) return;
        while (::waitpid(-1, nullptr, 0) == -1 && errno == EINTR) {
        }
    }
}

// The guard, in our child (async-signal-safe calls only). It blocks every signal it can, so a
// Ctrl-C to the job reaches the tool's host, never the guard; becomes the reaper of whatever the
// tool leaves; starts the tool; writes the tool's wait status to `report` once it has exited.
// The word kLeave on `control` ends the guard and leaves the group; anything else (an end of file:
// we ended the read, or died) ends the group with SIGKILL and reaps it first, then what was
// re-parented to the guard.
[[noreturn]] void guard(char const* path, char* const* arguments, int toolEnd, int piped, int control, int report) {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &byDefault, nullptr);  // an inherited SIG_IGN would reap the tool unseen
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    int const children = ::signalfd(-1, &childSignal, SFD_CLOEXEC);
    if (children == -1) ::_exit(127);
    pid_t const self = ::getpid();
    pid_t const tool = ::fork();
    if (tool == 0) execTool(self, path, arguments, toolEnd, piped, report);
    if (tool == -1) ::_exit(127);
    ::setpgid(tool, tool);
    ::close(toolEnd);
    int const handle = openProcessHandle(tool);
    if (handle != -1) {
        sendHandle(control, handle);
        ::close(handle);
    }
    bool toolReaped = false;
    for (;;) {
        pollfd ready[] = {{control, POLLIN, 0}, {children, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready[1].revents != 0) {
            signalfd_siginfo info{};
            if (::read(children, &info, sizeof info) < 0 && errno != EAGAIN && errno != EINTR) break;
            for (int status = 0;; status = 0) {
                pid_t const ended = ::waitpid(-1, &status, WNOHANG);
                if (ended <= 0) break;
                if (ended != tool) continue;
                toolReaped = true;
                Report const exited{kToolExited, status};
                ssize_t const written = ::write(report, &exited, sizeof exited);
                static_cast<void>(written);
            }
        }
        if (ready[0].revents != 0) {
            char word = 0;
            if (::read(control, &word, 1) == 1 && word == kLeave) ::_exit(0);
            break;
        }
    }
    // Once the tool is reaped its number names the group only while a member is left.
    if (!toolReaped || groupHasChildren(tool)) ::kill(-tool, SIGKILL);
    for (;;) {
        pid_t const ended = ::waitpid(-tool, nullptr, 0);
        if (ended == -1 && errno != EINTR) break;
    }
    endReparented();
    Report const ended{kGroupEnded, 0};
    ssize_t const written = ::write(report, &ended, sizeof ended);
    static_cast<void>(written);
    ::_exit(0);
}

#endif

}  // namespace

int pollMilliseconds(ToolProcess::Clock::time_point deadline) {
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ToolProcess::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::string findOnPath(char const* name) {
    char const* path = std::getenv("PATH");
    if (path == nullptr) return {};
    std::string_view folders(path);
    for (;;) {
        std::size_t const colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        if (folder.empty()) folder = ".";  // an empty entry is the current folder, as for a shell
        std::string file = std::string(folder) + "/" + name;
        struct stat found {};
        if (::stat(file.c_str(), &found) == 0 && S_ISREG(found.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

ToolProcess::ToolProcess(ToolProcess&& other) noexcept
    : m_pipe(std::exchange(other.m_pipe, -1)),
      m_pid(std::exchange(other.m_pid, -1)),
      m_control(std::exchange(other.m_control, -1)),
      m_report(std::exchange(other.m_report, -1)),
      m_tool(std::exchange(other.m_tool, -1)),
      m_toolHandle(std::exchange(other.m_toolHandle, -1)),
      m_guardHandle(std::exchange(other.m_guardHandle, -1)),
      m_guardGone(std::exchange(other.m_guardGone, false)),
      m_groupEnded(std::exchange(other.m_groupEnded, false)),
      m_status(std::exchange(other.m_status, std::nullopt)) {}

ToolProcess::~ToolProcess() {
    if (m_status) {
        release();
    } else {
        endGroup();
    }
}

void ToolProcess::closePipe() { closeIfOpen(m_pipe); }

#ifdef __linux__

std::optional<ToolProcess> ToolProcess::start(std::string const& path, char const* name, Stream stream) {
    int data[2];
    int control[2];
    int report[2];
    if (!cloexecPipe(data)) return std::nullopt;
    // A socket, so our word to a guard already gone fails without SIGPIPE (MSG_NOSIGNAL).
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
        ::close(data[0]);
        ::close(data[1]);
        return std::nullopt;
    }
    if (!cloexecPipe(report)) {
        for (int const end : {data[0], data[1], control[0], control[1]}) ::close(end);
        return std::nullopt;
    }
    bool const output = stream == Stream::output;
    int const ours = output ? data[0] : data[1];
    int const theirs = output ? data[1] : data[0];
    // Made before the fork: the child may not allocate.
    std::string const file = path;
    std::string argument0 = name;
    char* arguments[] = {argument0.data(), nullptr};
    pid_t const guardPid = ::fork();
    if (guardPid == 0) {
        ::close(ours);
        ::close(control[1]);
        ::close(report[0]);
        guard(file.c_str(), arguments, theirs, output ? STDOUT_FILENO : STDIN_FILENO, control[0], report[1]);
    }
    ::close(theirs);
    ::close(control[0]);
    ::close(report[1]);
    if (guardPid == -1) {
        for (int const end : {ours, control[1], report[0]}) ::close(end);
        return std::nullopt;
    }
    ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
    ToolProcess process;
    process.m_pipe = ours;
    process.m_pid = guardPid;
    process.m_guardHandle = openProcessHandle(guardPid);  // our unreaped child: exact
    process.m_control = control[1];
    process.m_report = report[0];
    return process;
}

// Takes the next report, or its end (the guard is gone); false when neither came by `deadline`.
bool ToolProcess::takeReport(Clock::time_point deadline) {
    for (;;) {
        pollfd ready{m_report, POLLIN, 0};
        int const polled = ::poll(&ready, 1, pollMilliseconds(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return false;
        if (polled == 0) {
            if (Clock::now() >= deadline) return false;
            continue;
        }
        Report report{};
        ssize_t const got = ::read(m_report, &report, sizeof report);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof report)) {
            m_guardGone = true;
        } else if (report.kind == kToolStarted) {
            m_tool = report.value;
        } else if (report.kind == kToolExited) {
            m_status = report.value;
        } else if (report.kind == kGroupEnded) {
            m_groupEnded = true;
        }
        return true;
    }
}

std::optional<int> ToolProcess::waitForExit(Clock::time_point deadline) {
    while (!m_status && !m_guardGone && m_report >= 0) {
        if (!takeReport(deadline)) return std::nullopt;
    }
    // A guard gone without a status could not start the tool, or was killed (and the tool with it).
    return m_status ? *m_status : -1;
}

// The tool's handle, if the guard has sent it; read before our end of the socket closes.
void ToolProcess::takeToolHandle() {
    if (m_toolHandle >= 0 || m_control < 0) return;
    HandleMessage received;
    msghdr& message = received.message;
    ssize_t got = -1;
    do {
        got = ::recvmsg(m_control, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return;
    cmsghdr const* const header = CMSG_FIRSTHDR(&message);
    if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
        header->cmsg_len != CMSG_LEN(sizeof(int))) {
        return;
    }
    std::memcpy(&m_toolHandle, CMSG_DATA(header), sizeof m_toolHandle);
}

void ToolProcess::endGroup() {
    takeToolHandle();
    closeIfOpen(m_control);
    release();
}

// Leaves the group alone when the control socket is still open (the tool exited), then waits,
// within kGuardGrace, for the guard to end and reaps it. A guard that did not end the group it
// was asked to end (it died, or had to be killed) leaves that to us. Our end of the pipe is closed
// last: a tool that ignores SIGPIPE would otherwise meet write errors until it is ended.
void ToolProcess::release() {
    bool const leaving = m_control >= 0;
    if (leaving) {
        ssize_t const sent = ::send(m_control, &kLeave, 1, MSG_NOSIGNAL);
        static_cast<void>(sent);
        closeIfOpen(m_control);
    }
    if (m_pid <= 0) {
        closeIfOpen(m_toolHandle);
        closeIfOpen(m_guardHandle);
        closeIfOpen(m_pipe);
        return;
    }
    auto const deadline = Clock::now() + kGuardGrace;
    while (m_report >= 0 && !m_guardGone && takeReport(deadline)) {
    }
    closeIfOpen(m_report);
    if (!m_guardGone && !signalByHandle(m_guardHandle, SIGKILL) && errno != ESRCH) ::kill(m_pid, SIGKILL);
    // Where the host ignores SIGCHLD the kernel reaps the guard itself: once it has, its pid is not
    // ours to wait for (ECHILD), and only its last report says how it ended.
    bool const reapedUnseen = !signalByHandle(m_guardHandle, 0) && errno == ESRCH;
    if (!reapedUnseen) {
        while (::waitpid(m_pid, nullptr, 0) == -1 && errno == EINTR) {
        }
    }
    m_pid = -1;
    closeIfOpen(m_guardHandle);
    if (!leaving && !m_groupEnded) endGroupWithoutGuard();
    closeIfOpen(m_toolHandle);
    closeIfOpen(m_pipe);
}

// SIGKILL to the group the tool reported, again while one of it lives (its members are not our
// children to reap), within kGuardGrace, so none of it outlives the read. Its number comes free
// once the group empties and may lead another's group by then: each kill follows at once the
// check that the number is still the tool's.
void ToolProcess::endGroupWithoutGuard() {
    if (m_tool <= 0) return;
    ToolGroup const group{std::exchange(m_tool, -1), m_toolHandle, m_status.has_value()};
    auto const deadline = Clock::now() + kGuardGrace;
    while (stillToolsGroup(group) && ::kill(-group.number, SIGKILL) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

#else

std::optional<ToolProcess> ToolProcess::start(std::string const& path, char const* name, Stream stream) {
    int data[2];
    if (!cloexecPipe(data)) return std::nullopt;
    bool const output = stream == Stream::output;
    int const ours = output ? data[0] : data[1];
    int const theirs = output ? data[1] : data[0];
    int const piped = output ? STDOUT_FILENO : STDIN_FILENO;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, theirs, piped);
    posix_spawn_file_actions_addopen(&actions, output ? STDIN_FILENO : STDOUT_FILENO, "/dev/null", O_RDWR, 0);
    sigset_t none;
    sigset_t pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string argument0 = name;
    char* arguments[] = {argument0.data(), nullptr};
    pid_t pid = -1;
    int const failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(theirs);
    if (failed != 0) {
        ::close(ours);
        return std::nullopt;
    }
    ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
    ToolProcess process;
    process.m_pipe = ours;
    process.m_pid = pid;
    return process;
}

std::optional<int> ToolProcess::waitForExit(Clock::time_point deadline) {
    while (!m_status && m_pid > 0) {
        int status = 0;
        pid_t const ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == -1 && errno == EINTR) continue;
        if (ended != 0) {
            m_status = ended == m_pid ? status : -1;
            m_pid = -1;
            break;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, pollMilliseconds(deadline))));
    }
    return m_status;
}

void ToolProcess::endGroup() {
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) == -1 && errno == EINTR) {
        }
        m_pid = -1;
    }
    release();
}

void ToolProcess::release() { closeIfOpen(m_pipe); }

#endif

}  // namespace tonquill::host
