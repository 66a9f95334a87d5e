// The tonquill-run driver leaves no scratch folder behind when a signal ends it (a reader that
// goes away, SIGTERM, SIGINT, SIGHUP, every other signal that ends a process by default, its
// player dying outright), with or without --home, even in its first milliseconds, and still ends
// by that signal; a stop of the driver stops its player too. Each run gets its own TMPDIR, so
// whatever it leaves can be listed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::DriverProcess;
using tonquill::testing::IgnoredSigpipe;
using tonquill::testing::kSanitizerTakesFaults;
using tonquill::testing::leftIn;
using tonquill::testing::NoCoreFiles;
using tonquill::testing::playerOf;
using tonquill::testing::quoted;
using tonquill::testing::readState;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;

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

            // Standard error kept apart: the player's own end is named there.
            DriverProcess driver(tmpdir, options, false, folder.path() + "/errors");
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

// A player ended by a signal the driver was not sent (kill -9 of its pid, a crash) is named on
// standard error, in one line, and the driver still ends by that signal; a signal sent to the
// driver, or to the whole job as Ctrl-C sends it, and a reader that goes away add nothing. Each
// case runs twice: the driver's copy of a signal sent to the job races the player's end.
TEST(DriverScratchFolder, APlayerEndedFromOutsideIsNamed) {
    IgnoredSigpipe const ignored;
    NoCoreFiles const noCores;
    enum class To { player, driver, job, reader };
    struct Case {
        char const* how;
        int signal;
        To to;
        char const* named;  // in the line on standard error; none when null
    };
    Case const cases[] = {
        {"the player is killed outright", SIGKILL, To::player, "SIGKILL"},
        {"the player crashes", SIGSEGV, To::player, "SIGSEGV"},
        {"the player is sent SIGTERM", SIGTERM, To::player, "SIGTERM"},
        {"the driver is interrupted", SIGINT, To::driver, nullptr},
        {"Ctrl-C", SIGINT, To::job, nullptr},
        {"a power failure reported to the job", SIGPWR, To::job, nullptr},
        {"a real-time signal to the job", SIGRTMIN + 2, To::job, nullptr},
        {"the reader goes away", SIGPIPE, To::reader, nullptr},
    };
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/tmp";
    std::string const errors = folder.path() + "/errors";
    std::filesystem::create_directories(tmpdir);
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) {
            if (kSanitizerTakesFaults && c.signal == SIGSEGV) continue;
            SCOPED_TRACE(c.how);
            DriverProcess driver(tmpdir, {"--quiet"}, true, errors);
            ASSERT_TRUE(driver.started());
            ASSERT_TRUE(driver.send("get_version"));
            EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
            pid_t const player = playerOf(driver.pid());
            ASSERT_GT(player, 0);
            switch (c.to) {
                case To::player: ::kill(player, c.signal); break;
                case To::driver: ::kill(driver.pid(), c.signal); break;
                case To::job: ::kill(-driver.pid(), c.signal); break;
                case To::reader:
                    driver.closeOutput();
                    driver.send("get_version");
                    break;
            }
            int const status = driver.wait();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            std::vector<std::string> const lines = tonquill::testing::fileLines(errors);
            if (c.named == nullptr) {
                EXPECT_TRUE(lines.empty()) << lines.front();
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].rfind("tonquill-run: ", 0), 0u) << lines[0];
                EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
            }
            EXPECT_TRUE(leftIn(tmpdir).empty());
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
