#include "scratch_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "terminal_text.hpp"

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

sigset_t stoppingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int const signal : kStoppingSignals) sigaddset(&set, signal);
    return set;
}

// What the watch waits on. Stops are seen through their own descriptor and never read: a stop
// stays pending here until this process takes it, so a SIGCONT sent after it discards it (the
// kernel's rule) however the watch's steps fall. The other signals are read from `others`.
struct Watch {
    int others = -1;
    int stops = -1;
    // Ending signals the child takes at their default action (neither ignored nor blocked when it
    // started): once one is passed on, the child ends by it.
    sigset_t ending;
};

// Makes the descriptors; false, with none open, when it cannot.
bool openWatch(Watch& watch, sigset_t const& watched, sigset_t const& childMask) {
    sigset_t const stops = stoppingSignals();
    sigset_t others = watched;
    for (int const signal : kStoppingSignals) sigdelset(&others, signal);
    watch.others = ::signalfd(-1, &others, SFD_CLOEXEC);
    watch.stops = ::signalfd(-1, &stops, SFD_CLOEXEC);
    if (watch.others == -1 || watch.stops == -1) {
        int const error = errno;
        if (watch.others != -1) ::close(watch.others);
        if (watch.stops != -1) ::close(watch.stops);
        errno = error;
        return false;
    }
    sigemptyset(&watch.ending);
    auto const add = [&](int signal) {
        struct sigaction action {};
        // SIGXFSZ: the engine ignores it while it writes a file.
        if (signal == SIGXFSZ || sigismember(&childMask, signal) == 1) return;
        if (::sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
            action.sa_handler == SIG_DFL) {
            sigaddset(&watch.ending, signal);
        }
    };
    for (int const signal : kEndingSignals) add(signal);
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) add(signal);
#endif
    return true;
}

void closeWatch(Watch const& watch) {
    ::close(watch.others);
    ::close(watch.stops);
}

// The first stop pending here, 0 for none.
int pendingStop() {
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    for (int const signal : kStoppingSignals) {
        if (sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
}

bool isPending(int signal) {
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

// Lets a pending stop take effect: unblocked, it stops this process as its default action would
// (a stop of a job whose group no shell controls is dropped, as the kernel drops it), and this
// returns once the process is continued. A SIGCONT sent since has discarded the stop: nothing
// happens, and that SIGCONT waits to be read.
void takePendingStop() {
    sigset_t const stops = stoppingSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

// How the child ended, and whether by a signal this process was not sent (a SIGKILL of the child
// from outside, a crash).
struct Ending {
    int status = kChildLost;
    bool unseenSignal = false;
};

// How a child that ended with `status` ended, given the signals the watch has read.
Ending endingOf(int status, sigset_t const& seen) {
    Ending ended;
    ended.status = status;
    // A signal sent to the whole group reaches this process too, maybe not yet read. SIGPIPE is
    // the child's own, from a reader that went away: the usual end of a pipeline's writer.
    int const signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ended.unseenSignal = signal != 0 && signal != SIGPIPE && sigismember(&seen, signal) != 1 && !isPending(signal);
    return ended;
}

// When the watch's descriptors fail, it only waits for the child: a signal to this process then
// waits for the child's end, one to the whole group still reaches the child.
Ending waitWithoutWatch(pid_t child, sigset_t const& seen) {
    for (;;) {
        int status = 0;
        pid_t const changed = ::waitpid(child, &status, 0);
        if (changed == -1 && errno == EINTR) continue;
        return changed == child ? endingOf(status, seen) : Ending{};
    }
}

// Waits for the child, passing the watched signals on, and gives how it ended. A stop is passed
// on at once and taken by this process once the child has stopped, so whoever waits for this
// process sees the whole job stop; a SIGCONT that continues this process, or comes before it has
// stopped, continues the child. The first ending signal the child takes by default is the one it
// ends by: a later one is not passed on, since it could overtake the first (a signal waits in a
// stopped child until it continues, a SIGQUIT until it next runs, while one sent as it runs
// ends it at once).
Ending waitPassingSignals(pid_t child, Watch const& watch) {
    bool childStopped = false;
    int stopPassed = 0;  // a stop passed on and still pending here, until this process takes it
    bool ending = false;
    sigset_t seen;
    sigemptyset(&seen);
    // Reads the child's changes; true once it has ended.
    auto const reap = [&](Ending& ended) {
        for (;;) {
            int status = 0;
            pid_t const changed = ::waitpid(child, &status, WNOHANG | WUNTRACED | WCONTINUED);
            if (changed == -1 && errno == EINTR) continue;
            if (changed == -1) return true;
            if (changed == 0) return false;
            if (WIFCONTINUED(status)) {
                childStopped = false;
            } else if (WIFSTOPPED(status)) {
                childStopped = true;
            } else {
                ended = endingOf(status, seen);
                return true;
            }
        }
    };
    for (Ending ended;;) {
        if (stopPassed == 0) {
            stopPassed = pendingStop();
            if (stopPassed != 0) ::kill(child, stopPassed);
        }
        if (stopPassed != 0) {
            if (reap(ended)) return ended;
            if (childStopped) {
                takePendingStop();
                stopPassed = 0;
                continue;
            }
        }
        pollfd ready[] = {{watch.others, POLLIN, 0}, {stopPassed == 0 ? watch.stops : -1, POLLIN, 0}};
        int const polled = ::poll(ready, std::size(ready), -1);
        if (polled < 0 && errno == EINTR) continue;
        short const broken = POLLERR | POLLHUP | POLLNVAL;
        if (polled < 0 || (ready[0].revents & broken) != 0 || (ready[1].revents & broken) != 0) {
            return waitWithoutWatch(child, seen);
        }
        if ((ready[0].revents & POLLIN) == 0) continue;  // a stop: taken at the top
        signalfd_siginfo info{};
        ssize_t const got = ::read(watch.others, &info, sizeof info);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got != static_cast<ssize_t>(sizeof info)) return waitWithoutWatch(child, seen);
        int const signal = static_cast<int>(info.ssi_signo);
        if (signal == SIGCHLD) {
            if (reap(ended)) return ended;
        } else if (signal == SIGCONT) {
            ::kill(child, SIGCONT);
            childStopped = false;
            stopPassed = 0;  // discarded by this SIGCONT, or taken and ended by it
        } else {
            sigaddset(&seen, signal);
            if (ending) continue;
            ::kill(child, signal);
            ending = sigismember(&watch.ending, signal) == 1;
        }
    }
}

// "SIGKILL", "SIGRTMIN+2", or "signal 32" for one the C library keeps for itself.
std::string signalName(int signal) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
    if (char const* abbreviation = ::sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
#endif
#ifdef SIGRTMIN
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
#endif
    return "signal " + std::to_string(signal);
}

void writeError(std::string const& line) {
    ssize_t const written = ::write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
}

// Says which signal ended the child when nobody sent it through this process: otherwise a caller
// sees the same status as for this process killed outright.
void reportUnseenSignal(int status) {
    writeError("tonquill-run: the process playing the script was ended by " + signalName(WTERMSIG(status)) +
               ", not by a signal to the driver\n");
}

// Without a watch a signal that ends the run ends it before the folder is removed. `step` names
// what could not be made, when it is not the watch's own descriptors.
void reportNoWatch(std::string const& folder, int error, char const* step = nullptr) {
    std::string const what = step != nullptr ? std::string(": ") + step : std::string();
    writeError("tonquill-run: cannot watch the run" + what + " (" + std::strerror(error) +
               "); a signal that ends it will leave " + terminalText(folder) + "\n");
}

// Removes `path` and what it holds, with at most one directory open at a time. The first error
// goes to `failure`.
bool removeTree(std::string const& path, int& failure) {
    auto const failed = [&] {
        if (failure == 0) failure = errno;
        return false;
    };
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT || failed();
    if (!S_ISDIR(info.st_mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT || failed();
    std::vector<std::string> names;
    DIR* const folder = ::opendir(path.c_str());
    if (folder == nullptr) return failed();
    errno = 0;
    while (dirent const* entry = ::readdir(folder)) {
        std::string_view const name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    int const readError = errno;
    ::closedir(folder);
    if (readError != 0) {
        errno = readError;
        return failed();
    }
    bool removed = true;
    for (std::string const& name : names) removed = removeTree(path + "/" + name, failure) && removed;
    return (::rmdir(path.c_str()) == 0 || failed()) && removed;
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
    // The kernel call, not raise(): the C library's raise refuses the two signals it keeps (32, 33).
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);  // a signal whose default is not to end the process, or one the C library catches
}

}  // namespace

std::string makeScratchFolder() {
    std::error_code noTemp;
    std::filesystem::path const temp = std::filesystem::temp_directory_path(noTemp);
    std::string pattern = ((noTemp ? std::filesystem::path("/tmp") : temp) / "tonquill-run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

void removeScratchFolder(std::string const& folder) {
    int failure = 0;
    if (removeTree(folder, failure)) return;
    // Named whole, to be removed by hand, but escaped: $TMPDIR may hold anything.
    writeError("tonquill-run: cannot remove the scratch folder " + terminalText(folder) + ": " + std::strerror(failure) + "\n");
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

    Watch watch;
    if (!openWatch(watch, watched, previousMask)) {
        reportNoWatch(folder, errno);
        ::sigaction(SIGCHLD, &previousChild, nullptr);
        releaseWatchedSignals();
        return false;
    }

    pid_t const parent = ::getpid();
    pid_t const child = ::fork();
    if (child == 0) {
        closeWatch(watch);
        ::sigaction(SIGCHLD, &previousChild, nullptr);
#ifdef __linux__
        // A watch killed outright takes the child with it rather than leave it running unwatched.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::raise(SIGKILL);
#endif
        g_blocked = false;
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        return true;
    }
    if (child == -1) {
        // At a limit on processes (EAGAIN): the script then plays in this process, if it can.
        reportNoWatch(folder, errno, "could not start the process that plays the script");
        closeWatch(watch);
        ::sigaction(SIGCHLD, &previousChild, nullptr);
        releaseWatchedSignals();
        return false;
    }

    // The stops this process takes once its child has stopped act as by default, whatever it found.
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    for (int const signal : kStoppingSignals) ::sigaction(signal, &stop, nullptr);
    detachStandardStreams();
    Ending const ended = waitPassingSignals(child, watch);
    closeWatch(watch);  // near the limit on open files, removing the folder needs them
    removeScratchFolder(folder);
    if (ended.unseenSignal) reportUnseenSignal(ended.status);
    endAs(ended.status);
}

}  // namespace tonquill::run
