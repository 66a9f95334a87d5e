#include "scratch_folder.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tonquill::run {

namespace {

// Every signal that can be caught and by default ends the process: each is passed on to the
// child, so the run ends by it only after the folder is gone. The synchronous faults are among
// them only as sent by another process: a fault of the watch itself is forced on it by the
// kernel, blocked or not, and still ends it.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals that stop a job: the watch stops the child, then itself.
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The passed-on signals, the stops, SIGCONT and SIGCHLD (the child has ended or stopped).
sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int const signal : kEndingSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
    for (int const signal : kStoppingSignals) sigaddset(&set, signal);
    for (int const signal : {SIGCONT, SIGCHLD}) sigaddset(&set, signal);
    return set;
}

bool isStopping(int signal) {
    return std::find(std::begin(kStoppingSignals), std::end(kStoppingSignals), signal) != std::end(kStoppingSignals);
}

// The mask before blockWatchedSignals, given back to the child and to a run without a watch.
sigset_t g_previousMask;
bool g_blocked = false;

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

// Stops this process by `signal` as its default action would (a stop of a job whose group no
// shell controls is dropped, as the kernel drops it), and returns once it is continued.
void stopSelf(int signal) {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction previous {};
    ::sigaction(signal, &stop, &previous);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
    ::sigaction(signal, &previous, nullptr);
}

// Waits for the child, passing the watched signals on, and gives its wait status. A stop is
// passed on first and taken by this process once the child has stopped, so whoever waits for
// this process sees the whole job stop; a SIGCONT that continues this process continues the child.
int waitPassingSignals(pid_t child, sigset_t const& watched) {
    bool childStopped = false;
    int stopAsked = 0;  // a stop passed on, until the child reports it has stopped
    for (;;) {
        int const signal = ::sigwaitinfo(&watched, nullptr);
        if (signal == -1) continue;  // EINTR
        if (signal != SIGCHLD) {
            ::kill(child, signal);
            if (signal == SIGCONT) stopAsked = 0;
            if (!isStopping(signal)) continue;
            if (childStopped) {
                stopSelf(signal);
            } else {
                stopAsked = signal;
            }
            continue;
        }
        for (;;) {
            int status = 0;
            pid_t const changed = ::waitpid(child, &status, WNOHANG | WUNTRACED | WCONTINUED);
            if (changed == -1 && errno == EINTR) continue;
            if (changed == -1) return kChildLost;
            if (changed == 0) break;
            if (WIFCONTINUED(status)) {
                childStopped = false;
            } else if (WIFSTOPPED(status)) {
                childStopped = true;
                if (stopAsked != 0) stopSelf(std::exchange(stopAsked, 0));
            } else {
                return status;
            }
        }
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

void blockWatchedSignals() {
    if (g_blocked) return;
    sigset_t const watched = watchedSignals();
    g_blocked = ::pthread_sigmask(SIG_BLOCK, &watched, &g_previousMask) == 0;
}

void releaseWatchedSignals() {
    if (!g_blocked) return;
    g_blocked = false;
    ::pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
}

bool watchScratchFolder(std::string const& folder) {
    // Blocked before the folder was made, so a signal sent at any time is either the child's or
    // passed on.
    blockWatchedSignals();
    sigset_t const watched = watchedSignals();
    sigset_t const previousMask = g_previousMask;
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
        g_blocked = false;
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        return true;
    }
    if (child == -1) {
        ::sigaction(SIGCHLD, &previousChild, nullptr);
        releaseWatchedSignals();
        return false;
    }

    detachStandardStreams();
    int const status = waitPassingSignals(child, watched);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    endAs(status);
}

}  // namespace tonquill::run
