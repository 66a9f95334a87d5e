// What a clipboard read ends on Linux when its guard process is gone (a tool that kills it, a
// process limit that leaves it no room for the tool) or when a descendant of the tool has left the
// tool's group: the run answers, plays on and leaves nothing of the tool running.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clipboard_stage_support.hpp"
#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace {

#if defined(TONQUILL_RUNNER_PATH) && defined(__linux__)

using tonquill::testing::DriverProcess;
using tonquill::testing::IgnoredSigpipe;
using tonquill::testing::kSanitized;
using tonquill::testing::ScratchFolder;
using tonquill::testing::Stage;
using Clock = std::chrono::steady_clock;

constexpr char kRead[] = "fromJweb read_clipboard {}";
constexpr char kVersion[] = "toJweb version ";
constexpr char kFailed[] = R"(toJweb host_error {"error":"Clipboard read failed","ok":false,"payload":{"code":"clipboard_read_failed")";
constexpr char kTimedOut[] =
    R"(toJweb host_error {"error":"Clipboard read timed out after 3 s","ok":false,"payload":{"code":"clipboard_read_failed")";

bool startsWith(std::string const& text, char const* start) { return text.rfind(start, 0) == 0; }

// Alive: not gone and not a zombie (a killed process the guard no longer reaps waits for init).
bool alive(pid_t pid) {
    std::string state;
    pid_t parent = -1;
    return tonquill::testing::readState(pid, state, parent) && state != "Z";
}

std::vector<pid_t> aliveInGroup(pid_t group) {
    std::vector<pid_t> members = tonquill::testing::processesInGroup(group);
    std::erase_if(members, [](pid_t pid) { return !alive(pid); });
    return members;
}

// Threads count against RLIMIT_NPROC as processes do: the user's tasks, as far as /proc shows them.
rlim_t tasksOf(uid_t user) {
    rlim_t tasks = 0;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream status(entry.path() / "status");
        bool mine = false;
        for (std::string line; std::getline(status, line);) {
            if (startsWith(line, "Uid:")) mine = std::stoul(line.substr(4)) == user;
            if (startsWith(line, "Threads:") && mine) tasks += std::stoul(line.substr(8));
        }
    }
    return tasks;
}

// Each run's standard error shares its reply pipe (as `2>&1 | cat`), so the pipe ends only once
// nothing the tool started holds it: it must end within 4 s of the request, after the reply (a
// write has none) and the next line, with the run exiting 0 and nothing of the tool's group, nor
// the daemon, alive. All runs side by side: the deadline is paid once.
TEST(ClipboardReadEndings, NothingOfTheToolOutlivesTheRead) {
    IgnoredSigpipe const ignored;
    struct Case {
        char const* name;
        char const* tool;
        char const* body;
        char const* request;
        char const* reply;  // the start of the reply line; none for a write
        bool daemon;        // the tool leaves a setsid process that writes daemon.pid
    };
    char const* const write = R"(fromJweb write_clipboard {"text": "Dm7"})";
    Case const cases[] = {
        {"the tool kills the guard", "pbpaste", "kill -9 $PPID\nexec sleep 30", kRead, kFailed, false},
        {"a child holds the output, then the tool kills the guard", "pbpaste", "sleep 30 &\nkill -9 $PPID\nexec sleep 30",
         kRead, kTimedOut, false},
        {"a writer leaves a child, then kills the guard", "pbcopy", "sleep 30 &\nkill -9 $PPID\nexec sleep 30",
         write, nullptr, false},
        {"a double-forked setsid daemon holds the output", "pbpaste",
         "(setsid sh -c 'echo $$ > \"$1/daemon.pid\"; exec sleep 30' sh \"${0%/bin/pbpaste}\" &)\nexit 0", kRead,
         kTimedOut, true},
    };
    ScratchFolder const root;
    ASSERT_FALSE(root.path().empty());
    std::vector<Stage> stages;
    std::vector<std::unique_ptr<DriverProcess>> drivers;
    for (Case const& c : cases) {
        stages.emplace_back(root, c.name, c.tool, c.body);
        drivers.push_back(stages.back().start(false, "/dev/stdout"));
        ASSERT_TRUE(drivers.back()->started());
        ASSERT_TRUE(drivers.back()->send("get_version"));
    }
    for (auto& driver : drivers) ASSERT_TRUE(startsWith(driver->readLine(), kVersion));
    std::vector<Clock::time_point> sent;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        sent.push_back(Clock::now());
        ASSERT_TRUE(drivers[i]->send(cases[i].request));
        ASSERT_TRUE(drivers[i]->send("get_version"));
        drivers[i]->closeInput();
    }
    auto const allowed = std::chrono::milliseconds(kSanitized ? 8'000 : 4'000);
    std::vector<std::vector<std::string>> lines(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (;;) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(sent[i] + allowed - Clock::now());
            std::string const line = drivers[i]->readLine(static_cast<int>(std::max<long long>(left.count(), 0)));
            if (line.empty()) break;  // the end of the output, or the time is up
            lines[i].push_back(line);
        }
        EXPECT_LT(Clock::now() - sent[i], allowed) << cases[i].name;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::vector<char const*> expected{kVersion};
        if (cases[i].reply != nullptr) expected.insert(expected.begin(), cases[i].reply);
        EXPECT_EQ(lines[i].size(), expected.size());
        for (std::size_t line = 0; line < std::min(expected.size(), lines[i].size()); ++line) {
            EXPECT_TRUE(startsWith(lines[i][line], expected[line])) << lines[i][line];
        }
        pid_t const group = stages[i].toolGroup();
        ASSERT_GT(group, 0);
        EXPECT_TRUE(aliveInGroup(group).empty());
        if (cases[i].daemon) {
            pid_t daemon = 0;
            std::ifstream(stages[i].folder + "/daemon.pid") >> daemon;
            ASSERT_GT(daemon, 0);
            EXPECT_FALSE(alive(daemon));
        }
        int const status = drivers[i]->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// A process limit with room for the guard but not for the tool: the guard cannot start it, the
// read answers "Clipboard read failed" and the run plays on. The limit is set on the process that
// plays the script once its threads run; the user's other processes come and go, so the limit
// that leaves room for exactly one more is found in steps from their count.
TEST(ClipboardReadEndings, AToolLeftNoRoomByAProcessLimitFailsTheRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "RLIMIT_NPROC does not bind root";
    IgnoredSigpipe const ignored;
    ScratchFolder const root;
    ASSERT_FALSE(root.path().empty());
    Stage const stage(root, "limited", "pbpaste", "printf ran");
    std::unique_ptr<DriverProcess> const driver = stage.start();
    ASSERT_TRUE(driver->started());
    ASSERT_TRUE(driver->send("get_version"));
    ASSERT_TRUE(startsWith(driver->readLine(), kVersion));
    pid_t const player = tonquill::testing::playerOf(driver->pid());
    ASSERT_GT(player, 0);
    rlimit original{};
    ASSERT_EQ(::prlimit(player, RLIMIT_NPROC, nullptr, &original), 0);
    rlim_t limit = tasksOf(::getuid()) + 1;
    bool refused = false;
    for (int attempt = 0; attempt < 40 && !refused; ++attempt) {
        rlimit const bound{limit, original.rlim_max};
        ASSERT_EQ(::prlimit(player, RLIMIT_NPROC, &bound, nullptr), 0);
        ASSERT_TRUE(driver->send(kRead));
        ASSERT_TRUE(driver->send("get_version"));
        std::string const reply = driver->readLine(10'000);
        ::prlimit(player, RLIMIT_NPROC, &original, nullptr);
        ASSERT_TRUE(startsWith(driver->readLine(10'000), kVersion)) << reply;
        if (startsWith(reply, kFailed)) {
            refused = true;
        } else if (startsWith(reply, R"(toJweb host_error {"error":"Clipboard read could not start")")) {
            ++limit;  // no room for the guard either
        } else {
            ASSERT_TRUE(startsWith(reply, R"(toJweb clipboard_text {"ok":true,"payload":{"text":"ran"})")) << reply;
            --limit;
        }
    }
    driver->closeInput();
    int const status = driver->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (!refused) GTEST_SKIP() << "the user's process count kept changing: the limit never left room for the guard alone";
}

#endif

}  // namespace
