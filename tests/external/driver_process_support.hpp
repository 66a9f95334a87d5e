// The tonquill-run driver as a child process of a test, for the tests that send it signals: its
// script fed through a pipe a line at a time, its replies read from another, its own TMPDIR, and
// what it leaves there; its player process found through /proc.
#pragma once

#ifdef TONQUILL_RUNNER_PATH

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace tonquill::testing {

// What a run left in its TMPDIR.
inline std::vector<std::string> leftIn(std::string const& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Writes to a driver that may have gone must fail, not end the test program.
class IgnoredSigpipe {
public:
    IgnoredSigpipe() { m_previous = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoredSigpipe() { std::signal(SIGPIPE, m_previous); }
    IgnoredSigpipe(IgnoredSigpipe const&) = delete;
    IgnoredSigpipe& operator=(IgnoredSigpipe const&) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};

// The signals that dump core would leave core files of the driver's player: none while it lives.
class NoCoreFiles {
public:
    NoCoreFiles() {
        ::getrlimit(RLIMIT_CORE, &m_previous);
        rlimit const none{0, m_previous.rlim_max};
        ::setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &m_previous); }
    NoCoreFiles(NoCoreFiles const&) = delete;
    NoCoreFiles& operator=(NoCoreFiles const&) = delete;

private:
    rlimit m_previous{};
};

// Built with AddressSanitizer or ThreadSanitizer: the driver starts several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// A sanitizer's runtime takes SEGV, BUS and FPE itself (it reports them as faults and exits), so in a
// sanitized build those signals cannot end the driver or its player by their own number.
inline constexpr bool kSanitizerTakesFaults = kSanitized;

// The driver as a child process with TMPDIR set, the script fed through a pipe a line at a time
// and its replies read from another; the signals under test at their default actions.
class DriverProcess {
public:
    // `ownGroup`: in a process group of its own, as a shell starts a job. `errors`: a file that
    // takes its standard error (else the test's own). `variables`: NAME=VALUE settings added to
    // its environment. `openFileLimit`: a limit on its open files (through the shell's ulimit).
    DriverProcess(std::string const& tmpdir, std::vector<std::string> const& options, bool ownGroup = false,
                  std::string const& errors = {}, std::vector<std::string> const& variables = {},
                  int openFileLimit = 0, bool forkAndExec = false) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> arguments{TONQUILL_RUNNER_PATH};
        if (openFileLimit > 0) {
            arguments.insert(arguments.begin(),
                             {"/bin/sh", "-c", "ulimit -n " + std::to_string(openFileLimit) + " && exec \"$0\" \"$@\""});
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"TMPDIR=" + tmpdir};
        environment.insert(environment.end(), variables.begin(), variables.end());
        auto const overridden = [&](char const* variable) {
            for (std::string const& set : environment) {
                std::size_t const name = set.find('=') + 1;
                if (std::strncmp(variable, set.c_str(), name) == 0) return true;
            }
            return false;
        };
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (!overridden(*variable)) environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        if (forkAndExec) {
            // The C library's posix_spawn starts a child with the two signals it keeps (32, 33)
            // ignored when this process handles them; exec gives them back their default.
            startByForkAndExec(argv, envp, in, out, ownGroup, errors);
            return;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
        if (!errors.empty()) {
            posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigfillset(&defaults);
        sigdelset(&defaults, SIGKILL);
        sigdelset(&defaults, SIGSTOP);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (ownGroup) {
            flags |= POSIX_SPAWN_SETPGROUP;
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        posix_spawnattr_setflags(&attributes, flags);
        if (posix_spawn(&m_pid, argv[0], &files, &attributes, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~DriverProcess() {
        closeInput();
        closeOutput();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    DriverProcess(DriverProcess const&) = delete;
    DriverProcess& operator=(DriverProcess const&) = delete;

    bool started() const { return m_pid > 0; }

private:
    // Only async-signal-safe calls in the child: this process has other threads.
    void startByForkAndExec(std::vector<char*> const& argv, std::vector<char*> const& envp, int const in[2],
                            int const out[2], bool ownGroup, std::string const& errors) {
        m_pid = ::fork();
        if (m_pid == 0) {
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (ownGroup) ::setpgid(0, 0);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            if (!errors.empty()) {
                int const file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (file != -1) ::dup2(file, STDERR_FILENO);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }

public:
    pid_t pid() const { return m_pid; }

    bool send(std::string const& line) {
        std::string const text = line + "\n";
        return ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next reply line; empty when the output ends or nothing comes for `waitMs` (a hung driver
    // fails the test instead of blocking it).
    std::string readLine(int waitMs = 60'000) {
        std::string line;
        for (char c = 0;;) {
            pollfd ready{m_out, POLLIN, 0};
            if (::poll(&ready, 1, waitMs) != 1 || ::read(m_out, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }

    void closeInput() {
        if (m_in != -1) ::close(m_in);
        m_in = -1;
    }
    void closeOutput() {
        if (m_out != -1) ::close(m_out);
        m_out = -1;
    }

    // The wait status once the driver has ended.
    int wait() {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_pid = -1;
        return status;
    }

    // The wait status once the driver has stopped or been continued (or has ended).
    int waitForChange() {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, WUNTRACED | WCONTINUED) != m_pid) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

// The "STATE PPID" fields of /proc/PID/stat: "PID (NAME) STATE PPID ...", the name may hold spaces
// and parentheses.
inline bool readState(pid_t pid, std::string& state, pid_t& parent) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::size_t const close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    return static_cast<bool>(fields >> state >> parent);
}

// The "STATE PPID PGRP" fields' process group of PID; -1 when it is gone.
inline pid_t groupOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::size_t const close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    pid_t parent = -1;
    pid_t group = -1;
    return fields >> state >> parent >> group ? group : -1;
}

// The processes of a process group, zombies included.
inline std::vector<pid_t> processesInGroup(pid_t group) {
    std::vector<pid_t> members;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t const pid = static_cast<pid_t>(std::stol(name));
        if (groupOf(pid) == group) members.push_back(pid);
    }
    return members;
}

// The process playing the script: the driver's only child (found by its parent id in /proc).
inline pid_t playerOf(pid_t driver) {
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t const pid = static_cast<pid_t>(std::stol(name));
        std::string state;
        pid_t parent = -1;
        if (readState(pid, state, parent) && parent == driver) return pid;
    }
    return -1;
}

}  // namespace tonquill::testing

#endif
