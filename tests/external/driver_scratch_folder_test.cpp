// The tonquill-run driver leaves no scratch folder behind when a signal ends it (a reader that
// goes away, SIGTERM, SIGINT, SIGHUP, its player dying outright), with or without --home, and
// still ends by that signal. Each run gets its own TMPDIR, so whatever it leaves can be listed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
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
    DriverProcess(std::string const& tmpdir, std::vector<std::string> const& options) {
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
        sigemptyset(&defaults);
        for (int const signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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

    // The next reply line; empty when the output ends or nothing comes for a minute (a hung driver
    // fails the test instead of blocking it).
    std::string readLine() {
        std::string line;
        for (char c = 0;;) {
            pollfd ready{m_out, POLLIN, 0};
            if (::poll(&ready, 1, 60'000) != 1 || ::read(m_out, &c, 1) != 1) return {};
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

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

// The process playing the script: the driver's only child (found by its parent id in /proc).
pid_t playerOf(pid_t driver) {
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
        std::size_t const close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 1));
        std::string state;
        pid_t parent = -1;
        if (fields >> state >> parent && parent == driver) return static_cast<pid_t>(std::stol(entry.path().filename()));
    }
    return -1;
}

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
        {"the player dies outright", SIGKILL, true},
    };
    for (bool const withHome : {false, true}) {
        for (Case const& c : cases) {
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
