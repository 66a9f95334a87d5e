// Running the tonquill-run driver as a user with no other process, for the tests of what a user's
// limits and rights do to it (a per-user process limit, a folder it may not write): root switches
// to an idle user id, anyone else runs it as themselves.
#pragma once

#ifdef TONQUILL_RUNNER_PATH

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace tonquill::testing {

// Exit statuses of the child that could not become the user or start the driver.
inline constexpr int kCannotSwitchUser = 125;
inline constexpr int kCannotRunDriver = 126;

// True when no process of /proc has `user` as its real user id.
inline bool userIsIdle(uid_t user) {
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) == 0) {
                if (std::stoul(line.substr(4)) == user) return false;
                break;
            }
        }
    }
    return true;
}

// The user the driver runs as: for root, an id with no process (so a per-user limit counts the
// driver's own processes and threads only, and root's rights do not apply); 0 when none is
// found. Anyone else: themselves.
inline uid_t driverUser() {
    if (::geteuid() != 0) return ::geteuid();
    for (uid_t user = 61000 + static_cast<uid_t>(::getpid() % 2000); user < 64000; user += 7) {
        if (userIsIdle(user)) return user;
    }
    return 0;
}

// Runs the driver with `arguments` as `user` (driverUser), under a per-user process limit of
// `processes` when it is not RLIM_INFINITY, with TMPDIR `tmpdir`; standard output and error go to
// `out` and `err`. The wait status, or -1 when it had not ended within 30 s (it is then killed).
inline int runDriverAs(uid_t user, rlim_t processes, std::vector<std::string> const& arguments,
                       std::string const& tmpdir, std::string const& out, std::string const& err) {
    // Made before the fork: the child only makes system calls.
    std::string tmpdirSetting = "TMPDIR=" + tmpdir;
    std::vector<char*> environment{tmpdirSetting.data()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0) environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(TONQUILL_RUNNER_PATH)};
    for (std::string const& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    bool const switching = user != ::geteuid();
    rlimit const bound{processes, processes};
    pid_t const child = ::fork();
    if (child == -1) return -1;
    if (child == 0) {
        int const output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        int const errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (output < 0 || errors < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(errors, STDERR_FILENO) < 0) {
            ::_exit(kCannotSwitchUser);
        }
        if (switching && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
            ::_exit(kCannotSwitchUser);
        }
        // After the switch: a limit set before it would count root's processes at the switch.
        if (processes != RLIM_INFINITY && ::setrlimit(RLIMIT_NPROC, &bound) != 0) ::_exit(kCannotSwitchUser);
        ::execve(TONQUILL_RUNNER_PATH, argv.data(), environment.data());
        ::_exit(kCannotRunDriver);
    }
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        int status = 0;
        pid_t const ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended == -1 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

}  // namespace tonquill::testing

#endif
