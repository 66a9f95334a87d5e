// Stops and continues sent to the tonquill-run driver's pid in quick succession, alone and mixed
// with signals that end a run: a run is never left stopped after the last continue, an ending
// signal is never lost, and no scratch folder is left. The races show most with the driver
// sharing its core with a busy process; the counts can be raised for such a run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::DriverProcess;
using tonquill::testing::IgnoredSigpipe;
using tonquill::testing::kSanitized;
using tonquill::testing::leftIn;
using tonquill::testing::NoCoreFiles;
using tonquill::testing::playerOf;
using tonquill::testing::readState;
using tonquill::testing::ScratchFolder;

int countFromEnvironment(char const* name, int fallback) {
    char const* asked = std::getenv(name);
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : fallback;
}

bool isVersionReply(std::string const& line) { return line.rfind("toJweb version ", 0) == 0; }

// The wait status once the driver has ended, or -1 when it has not within `waitMs`.
int waitForEnd(DriverProcess& driver, int waitMs) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t const ended = ::waitpid(driver.pid(), &status, WNOHANG);
        if (ended == driver.pid()) {
            driver.wait();  // forgets the pid (already reaped: no wait)
            return status;
        }
        if (ended == -1) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// "T" for a stopped process: what a stranded run shows.
std::string stateOf(pid_t pid) {
    std::string state;
    pid_t parent = -1;
    return pid > 0 && readState(pid, state, parent) ? state : "gone";
}

// One run in its own TMPDIR (inside `folder`) and process group, as a shell starts a job, its
// player started and waiting for line 2.
class ReadyRun {
public:
    explicit ReadyRun(std::string const& tmpdir) : m_driver(tmpdir, {"--quiet"}, true) {
        m_ready = m_driver.started() && m_driver.send("get_version") && isVersionReply(m_driver.readLine());
        if (m_ready) m_player = playerOf(m_driver.pid());
    }
    bool ready() const { return m_ready && m_player > 0; }
    DriverProcess& driver() { return m_driver; }
    // The two processes' states, for a run that hangs.
    std::string states() { return "driver " + stateOf(m_driver.pid()) + ", player " + stateOf(m_player); }

private:
    DriverProcess m_driver;
    bool m_ready = false;
    pid_t m_player = -1;
};

// After the last continue, a request sent: the run answers it and, its input closed, exits 0.
// False when it hung (it is continued once more, to end as usual).
bool answersThenEndsCleanly(ReadyRun& started, std::string const& what) {
    DriverProcess& driver = started.driver();
    bool answered = false;
    if (isVersionReply(driver.readLine(10'000))) {
        answered = true;
    } else {
        ADD_FAILURE() << what << " stranded: " << started.states();
        ::kill(driver.pid(), SIGCONT);
    }
    driver.closeInput();
    int const status = waitForEnd(driver, 10'000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << ": " << status;
    return answered;
}

// No scratch folder is left in `tmpdir`; any that is, is removed for the next run.
void expectNoneLeft(std::string const& tmpdir, std::string const& what) {
    std::vector<std::string> const names = leftIn(tmpdir);
    EXPECT_TRUE(names.empty()) << what << " left " << names.front();
    for (std::string const& name : names) std::filesystem::remove_all(tmpdir + "/" + name);
}

// TSTP then CONT to the driver's pid, back to back or up to 2 ms apart: the run answers the next
// request and ends as usual. TONQUILL_STOP_CONTINUE_RUNS sets how many runs (50 by default, 20 in
// a sanitized build).
TEST(DriverStopContinue, AStopThenAContinueNeverStrandTheRun) {
    IgnoredSigpipe const ignored;
    int const runs = countFromEnvironment("TONQUILL_STOP_CONTINUE_RUNS", kSanitized ? 20 : 50);
    std::random_device seeds;
    unsigned const seed = seeds();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gapUs(0, 2000);
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/tmp";
    std::filesystem::create_directories(tmpdir);
    int stranded = 0;
    for (int run = 0; run < runs && stranded < 3; ++run) {
        int const gap = run % 2 == 0 ? 0 : gapUs(random);
        {
            ReadyRun started(tmpdir);
            ASSERT_TRUE(started.ready()) << "run " << run;
            DriverProcess& driver = started.driver();
            ::kill(driver.pid(), SIGTSTP);
            if (gap > 0) std::this_thread::sleep_for(std::chrono::microseconds(gap));
            ::kill(driver.pid(), SIGCONT);
            ASSERT_TRUE(driver.send("get_version"));
            std::string const what = "run " + std::to_string(run) + " (" + std::to_string(gap) + " us apart)";
            if (!answersThenEndsCleanly(started, what)) ++stranded;
        }
        expectNoneLeft(tmpdir, "run " + std::to_string(run));
    }
    EXPECT_EQ(stranded, 0) << "of " << runs << " runs";
}

// Storms of stops, continues and ending signals sent to the driver's pid, each ending with a
// continue: a run sent an ending signal ends by the first one, any other answers the next
// request. Signals that wait together are taken lowest number first (the kernel keeps no order
// among them), so a storm sends its ending signals in rising order: the first sent is then the one
// that must end the run, whichever wait together. A stopped player takes no signal until it
// continues, and one sent as it continues ends it at once: a later one must not overtake the first.
// TONQUILL_SIGNAL_STORMS sets how many storms (20 by default, 10 in a sanitized build).
TEST(DriverStopContinue, SignalStormsEndByTheFirstEndingSignalOrLeaveTheRunGoing) {
    IgnoredSigpipe const ignored;
    NoCoreFiles const noCores;
    int const storms = countFromEnvironment("TONQUILL_SIGNAL_STORMS", kSanitized ? 10 : 20);
    std::random_device seeds;
    unsigned const seed = seeds();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int const pauses[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT};
    int const endings[] = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGPWR, SIGRTMIN + 1};
    std::uniform_int_distribution<int> length(1, 8);
    std::uniform_int_distribution<int> endingCount(1, 3);
    std::uniform_int_distribution<int> pickPause(0, std::size(pauses) - 1);
    std::uniform_int_distribution<int> pickEnding(0, std::size(endings) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/tmp";
    std::filesystem::create_directories(tmpdir);
    int failed = 0;
    for (int storm = 0; storm < storms && failed < 3; ++storm) {
        std::vector<int> signals;
        for (int n = length(random); n > 0; --n) signals.push_back(pauses[pickPause(random)]);
        // Half the storms hold one to three ending signals, in rising order, among the others.
        std::vector<int> chosen;
        if (percent(random) < 50) {
            for (int n = endingCount(random); n > 0; --n) chosen.push_back(endings[pickEnding(random)]);
            std::sort(chosen.begin(), chosen.end());
        }
        std::size_t after = 0;
        for (int const signal : chosen) {
            after = std::uniform_int_distribution<std::size_t>(after, signals.size())(random);
            signals.insert(signals.begin() + after++, signal);
        }
        signals.push_back(SIGCONT);
        int const first = chosen.empty() ? 0 : chosen.front();
        bool const spaced = percent(random) < 25;  // else back to back
        std::string told = spaced ? "spaced:" : "back to back:";
        for (int const signal : signals) told += " " + std::to_string(signal);

        {
            ReadyRun started(tmpdir);
            ASSERT_TRUE(started.ready()) << "storm " << storm;
            DriverProcess& driver = started.driver();
            for (int const signal : signals) {
                ::kill(driver.pid(), signal);
                if (spaced) std::this_thread::sleep_for(std::chrono::microseconds(percent(random) * 20));
            }
            if (first != 0) {
                int const status = waitForEnd(driver, 10'000);
                if (!WIFSIGNALED(status) || WTERMSIG(status) != first) {
                    ++failed;
                    ADD_FAILURE() << "storm " << storm << " (" << told << ") "
                                  << (status == -1 ? "hung: " + started.states() : "ended with status " + std::to_string(status));
                }
                if (status == -1) {
                    ::kill(driver.pid(), SIGCONT);  // to end as it may, not killed with its folder kept
                    waitForEnd(driver, 10'000);
                }
            } else {
                ASSERT_TRUE(driver.send("get_version"));
                if (!answersThenEndsCleanly(started, "storm " + std::to_string(storm) + " (" + told + ")")) ++failed;
            }
        }
        expectNoneLeft(tmpdir, "storm " + std::to_string(storm));
    }
    EXPECT_EQ(failed, 0) << "of " << storms << " storms";
}

#endif

}  // namespace
