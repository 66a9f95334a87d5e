#include "scratch_folder.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tonquill::run {

namespace {

// The signals passed on to the child; SIGCHLD tells the watch that the child has ended.
sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int const signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&set, signal);
    return set;
}

// The watch reads and writes nothing: a writer feeding the script, or a reader of the replies,
// sees the pipe close when the child ends, not when the watch does.
void detachStandardStreams() {
    int const null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null == -1) return;
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    if (null > STDERR_FILENO) ::close(null);
}

constexpr int kChildLost = -1;

// Waits for the child, passing the watched signals on, and gives its wait status.
int waitPassingSignals(pid_t child, sigset_t const& watched) {
    for (;;) {
        int const signal = ::sigwaitinfo(&watched, nullptr);
        if (signal == -1) continue;  // EINTR
        if (signal != SIGCHLD) {
            ::kill(child, signal);
            continue;
        }
        int status = 0;
        pid_t const ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended == -1 && errno != EINTR) return kChildLost;
    }
}

// Ends this process as the child ended: the same exit status, or the same signal (without a
// second core file, which could overwrite the child's).
[[noreturn]] void endAs(int status) {
    if (status == kChildLost) ::_exit(1);
    if (!WIFSIGNALED(status)) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    int const signal = WTERMSIG(status);
    rlimit const noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // a signal whose default is not to end the process
}

}  // namespace

std::string makeScratchFolder() {
    std::error_code noTemp;
    std::filesystem::path const temp = std::filesystem::temp_directory_path(noTemp);
    std::string pattern = ((noTemp ? std::filesystem::path("/tmp") : temp) / "tonquill-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

bool watchScratchFolder(std::string const& folder) {
    // Blocked before the fork, so a signal sent at any time is either the child's or passed on.
    sigset_t const watched = watchedSignals();
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &watched, &previousMask);
    // An inherited SIG_IGN for SIGCHLD would reap the child before the watch could see it end.
    struct sigaction reported {};
    reported.sa_handler = SIG_DFL;
    sigemptyset(&reported.sa_mask);
    struct sigaction previousChild {};
    ::sigaction(SIGCHLD, &reported, &previousChild);

    pid_t const watch = ::getpid();
    pid_t const child = ::fork();
    if (child == 0) {
        ::sigaction(SIGCHLD, &previousChild, nullptr);
#ifdef __linux__
        // A watch killed outright takes the child with it rather than leave it running unwatched.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != watch) ::raise(SIGKILL);
#endif
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        return true;
    }
    if (child == -1) {
        ::sigaction(SIGCHLD, &previousChild, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        return false;
    }

    detachStandardStreams();
    int const status = waitPassingSignals(child, watched);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    endAs(status);
}

}  // namespace tonquill::run
