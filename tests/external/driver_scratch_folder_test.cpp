// The tonquill-run driver leaves no scratch folder behind when a signal ends it (a reader that
// goes away, SIGTERM, SIGINT, SIGHUP, every other signal that ends a process by default, its
// player dying outright), with or without --home, even in its first milliseconds, and still ends
// by that signal; a stop of the driver stops its player too. Each run gets its own TMPDIR, so
// whatever it leaves can be listed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver_run_support.hpp"

extern char** environ;

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;

// What a run left in its TMPDIR.
std::vector<std::string> leftIn(std::string const& folder) {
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

// The driver as a child process with TMPDIR set, the script fed through a pipe a line at a time
// and its replies read from another; the signals under test at their default actions.
class DriverProcess {
public:
    // `ownGroup`: in a process group of its own, as a shell starts a job.
    DriverProcess(std::string const& tmpdir, std::vector<std::string> const& options, bool ownGroup = false) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> arguments{TONQUILL_RUNNER_PATH};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"TMPDIR=" + tmpdir};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (std::strncmp(*variable, "TMPDIR=", 7) != 0) environment.emplace_back(*variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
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
bool readState(pid_t pid, std::string& state, pid_t& parent) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::size_t const close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    return static_cast<bool>(fields >> state >> parent);
}

// The process playing the script: the driver's only child (found by its parent id in /proc).
pid_t playerOf(pid_t driver) {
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

// A sanitizer's runtime takes SEGV, BUS and FPE itself (it reports them as faults and exits), so in a
// sanitized build those signals cannot end the driver or its player by their own number.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerTakesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerTakesFaults = true;
#else
constexpr bool kSanitizerTakesFaults = false;
#endif
#else
constexpr bool kSanitizerTakesFaults = false;
#endif

// Each way a signal reaches a driver waiting for its next script line, with and without --home:
// the scratch folder goes, a --home folder stays, and the run ends by the signal.
TEST(DriverScratchFolder, NoneIsLeftWhenASignalEndsTheRun) {
    IgnoredSigpipe const ignored;
    struct Case {
        char const* how;
        int signal;
        bool toPlayer;  // sent to the process playing the script, as a crash ends it
    };
    Case const cases[] = {
        {"the reader goes away", SIGPIPE, false},
        {"kill", SIGTERM, false},
        {"interrupt", SIGINT, false},
        {"the terminal closes", SIGHUP, false},
        {"quit", SIGQUIT, false},
        {"user signal 1", SIGUSR1, false},
        {"user signal 2", SIGUSR2, false},
        {"an alarm", SIGALRM, false},
        {"a virtual timer", SIGVTALRM, false},
        {"a profiling timer", SIGPROF, false},
        {"the CPU limit", SIGXCPU, false},
        {"the file size limit", SIGXFSZ, false},
        {"a power failure", SIGPWR, false},
        {"a bad system call", SIGSYS, false},
        {"a trap", SIGTRAP, false},
        {"I/O possible", SIGIO, false},
        {"a stack fault", SIGSTKFLT, false},
        // The faults, sent by another process: the watch passes them on like any other.
        {"abort", SIGABRT, false},
        {"a segmentation fault", SIGSEGV, false},
        {"a bus error", SIGBUS, false},
        {"a floating-point error", SIGFPE, false},
        {"an illegal instruction", SIGILL, false},
        {"the first real-time signal", SIGRTMIN, false},
        {"a real-time signal", SIGRTMIN + 3, false},
        {"the last real-time signal", SIGRTMAX, false},
        {"the player dies outright", SIGKILL, true},
        {"the player crashes", SIGSEGV, true},
    };
    NoCoreFiles const noCores;
    for (bool const withHome : {false, true}) {
        for (Case const& c : cases) {
            if (kSanitizerTakesFaults && (c.signal == SIGSEGV || c.signal == SIGBUS || c.signal == SIGFPE)) continue;
            SCOPED_TRACE(std::string(c.how) + (withHome ? " with --home" : " without --home"));
            ScratchFolder const folder;
            ASSERT_FALSE(folder.path().empty());
            std::string const tmpdir = folder.path() + "/tmp";
            std::string const home = folder.path() + "/home";
            std::filesystem::create_directories(tmpdir);
            std::vector<std::string> options{"--quiet"};
            if (withHome) options.insert(options.end(), {"--home", home});

            DriverProcess driver(tmpdir, options);
            ASSERT_TRUE(driver.started());
            // The first reply: the scratch folder is in use and the driver waits for line 2.
            ASSERT_TRUE(driver.send("get_version"));
            EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
            EXPECT_EQ(leftIn(tmpdir).size(), 1u);
            if (c.signal == SIGPIPE) {
                driver.closeOutput();
                driver.send("get_version");  // its reply has no reader
            } else {
                ASSERT_GT(c.toPlayer ? playerOf(driver.pid()) : driver.pid(), 0);
                ::kill(c.toPlayer ? playerOf(driver.pid()) : driver.pid(), c.signal);
            }
            int const status = driver.wait();
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
            EXPECT_TRUE(leftIn(tmpdir).empty()) << leftIn(tmpdir).front();
            EXPECT_EQ(std::filesystem::is_directory(home), withHome);
        }
    }
}

// A stop sent to the driver's pid stops its player before the driver, so a request sent meanwhile
// waits; a continue lets both go on, and the run ends as usual.
TEST(DriverScratchFolder, AStopOfTheDriverStopsItsPlayer) {
    IgnoredSigpipe const ignored;
    for (int const stop : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(strsignal(stop));
        ScratchFolder const folder;
        ASSERT_FALSE(folder.path().empty());
        std::string const tmpdir = folder.path() + "/tmp";
        std::filesystem::create_directories(tmpdir);
        DriverProcess driver(tmpdir, {"--quiet"}, true);
        ASSERT_TRUE(driver.started());
        ASSERT_TRUE(driver.send("get_version"));
        EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
        pid_t const player = playerOf(driver.pid());
        ASSERT_GT(player, 0);

        ::kill(driver.pid(), stop);
        int const stopped = driver.waitForChange();
        ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
        EXPECT_EQ(WSTOPSIG(stopped), stop);
        std::string state;
        pid_t parent = -1;
        ASSERT_TRUE(readState(player, state, parent));
        EXPECT_EQ(state, "T");
        ASSERT_TRUE(driver.send("get_version"));
        EXPECT_EQ(driver.readLine(300), "");  // the player is stopped: no reply

        ::kill(driver.pid(), SIGCONT);
        EXPECT_TRUE(WIFCONTINUED(driver.waitForChange()));
        EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
        ASSERT_TRUE(readState(player, state, parent));
        EXPECT_NE(state, "T");
        driver.closeInput();
        int const status = driver.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(leftIn(tmpdir).empty());
    }
}

// A signal at a random moment of the first milliseconds, while the driver makes its folder and
// starts its watch: the run ends by the signal and leaves nothing. TONQUILL_EARLY_SIGNAL_RUNS
// sets how many runs (200 by default).
TEST(DriverScratchFolder, NoneIsLeftBySignalsInTheFirstMilliseconds) {
    IgnoredSigpipe const ignored;
    NoCoreFiles const noCores;
    char const* asked = std::getenv("TONQUILL_EARLY_SIGNAL_RUNS");
    int const runs = asked != nullptr ? std::atoi(asked) : 200;
    std::random_device seeds;
    unsigned const seed = seeds();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int const signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN};
    std::uniform_int_distribution<int> pick(0, std::size(signals) - 1);
    std::uniform_int_distribution<int> delayUs(0, 8000);
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/tmp";
    std::filesystem::create_directories(tmpdir);
    int left = 0;
    for (int run = 0; run < runs; ++run) {
        int const signal = signals[pick(random)];
        int const delay = delayUs(random);
        int status = -1;
        {
            DriverProcess driver(tmpdir, {"--quiet"});
            ASSERT_TRUE(driver.started());
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            ::kill(driver.pid(), signal);
            status = driver.wait();
        }
        bool const byTheSignal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
        EXPECT_TRUE(byTheSignal) << "run " << run << ", " << strsignal(signal) << " after " << delay << " us: " << status;
        std::vector<std::string> const names = leftIn(tmpdir);
        if (!names.empty()) {
            ++left;
            ADD_FAILURE() << "run " << run << ", " << strsignal(signal) << " after " << delay << " us left " << names.front();
            for (std::string const& name : names) std::filesystem::remove_all(tmpdir + "/" + name);
        }
        if (!byTheSignal && left > 3) break;
    }
    EXPECT_EQ(left, 0) << "of " << runs << " runs";
}

// The shell's "| head -1" on a script whose replies outrun the pipe, and a run to its end.
TEST(DriverScratchFolder, NoneIsLeftAfterHeadOrAtTheEnd) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string lines;
    for (int i = 0; i < 5000; ++i) lines += "get_version\n";
    std::string const script = folder.write("many.txt", lines);
    std::string const statusFile = folder.path() + "/status";
    int runs = 0;
    // A fresh TMPDIR for each run.
    auto const driver = [&](std::string const& options) {
        std::string const tmpdir = folder.path() + "/tmp" + std::to_string(++runs);
        std::filesystem::create_directories(tmpdir);
        return std::pair("TMPDIR=" + quoted(tmpdir) + " " + runner() + " --quiet " + options + quoted(script), tmpdir);
    };
    for (std::string const& home : {std::string(), "--home " + quoted(folder.path() + "/home") + " "}) {
        SCOPED_TRACE(home);
        int status = -1;
        auto const [head, headTmpdir] = driver(home);
        std::vector<std::string> const first =
            runLines("{ " + head + "; echo $? >" + quoted(statusFile) + "; } | head -1", status);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].rfind("toJweb version ", 0), 0u);
        EXPECT_EQ(tonquill::testing::fileLines(statusFile), std::vector<std::string>{std::to_string(128 + SIGPIPE)});
        EXPECT_TRUE(leftIn(headTmpdir).empty());

        auto const [whole, wholeTmpdir] = driver(home);
        EXPECT_EQ(runLines(whole + " | wc -l", status), std::vector<std::string>{"5000"});
        EXPECT_TRUE(leftIn(wholeTmpdir).empty());
    }
}

#endif

}  // namespace
