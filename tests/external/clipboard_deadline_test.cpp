// The clipboard tools as a hostile or broken "pbpaste" / "pbcopy" on PATH makes them: the run
// answers within the deadline (3 s) and leaves no process of the tool's group, also when the
// driver is ended in the middle of a read. Each case is a driver of its own, all side by side, so
// the deadline is paid once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_stage_support.hpp"
#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::DriverProcess;
using tonquill::testing::groupEnds;
using tonquill::testing::IgnoredSigpipe;
using tonquill::testing::kSanitized;
using tonquill::testing::processesInGroup;
using tonquill::testing::ScratchFolder;
using tonquill::testing::Stage;
using Clock = std::chrono::steady_clock;

constexpr char kRead[] = "fromJweb read_clipboard {}";

// Every case answers within 4 s of its request; the timed-out ones and the too-long one leave
// nothing of the tool's group.
TEST(ClipboardDeadline, EveryReadAndWriteAnswersWithinSeconds) {
    IgnoredSigpipe const ignored;
    struct Case {
        char const* name;
        char const* tool;
        char const* body;
        char const* request;
        char const* reply;  // the start of the reply line
    };
    char const* const timedOut =
        R"(toJweb host_error {"error":"Clipboard read timed out after 3 s","ok":false,"payload":{"code":"clipboard_read_failed","error":"Clipboard read timed out after 3 s"})";
    Case const cases[] = {
        {"sleeper", "pbpaste", "sleep 30", kRead, timedOut},
        {"dripper", "pbpaste", "while :; do printf x; sleep 0.1; done", kRead, timedOut},
        {"child holds the pipe", "pbpaste", "printf Cmaj7; sleep 30 &\nexit 0", kRead, timedOut},
        {"too long, SIGPIPE ignored", "pbpaste", "trap '' PIPE; while :; do printf '%01024d' 0; done", kRead,
         R"(toJweb host_error {"error":"Clipboard text exceeds the 4 MiB limit")"},
        {"not UTF-8", "pbpaste", R"(printf 'C\377\376')", kRead,
         R"(toJweb host_error {"error":"Clipboard text is not UTF-8","ok":false,"payload":{"code":"clipboard_read_failed")"},
        {"NUL kept", "pbpaste", R"(printf ' a\000b\n')", kRead, R"(toJweb clipboard_text {"ok":true,"payload":{"text":"a\u0000b"})"},
        {"a writer that never reads", "pbcopy", "sleep 30", R"(fromJweb write_clipboard {"text": "Dm7"})", "toJweb version "},
    };
    ScratchFolder const root;
    ASSERT_FALSE(root.path().empty());
    std::vector<Stage> stages;
    std::vector<std::unique_ptr<DriverProcess>> drivers;
    for (Case const& c : cases) {
        stages.emplace_back(root, c.name, c.tool, c.body);
        drivers.push_back(stages.back().start());
        ASSERT_TRUE(drivers.back()->started());
        ASSERT_TRUE(drivers.back()->send("get_version"));
    }
    for (auto& driver : drivers) ASSERT_EQ(driver->readLine().rfind("toJweb version ", 0), 0u);
    std::vector<Clock::time_point> sent;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        sent.push_back(Clock::now());
        ASSERT_TRUE(drivers[i]->send(cases[i].request));
        ASSERT_TRUE(drivers[i]->send("get_version"));
    }
    // All replies first, each timed as it arrives; then what each run left.
    auto const allowed = std::chrono::milliseconds(kSanitized ? 8'000 : 4'000);
    std::vector<std::string> replies;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        replies.push_back(drivers[i]->readLine());
        EXPECT_LT(Clock::now() - sent[i], allowed) << cases[i].name;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string const& reply = replies[i];
        EXPECT_EQ(reply.rfind(cases[i].reply, 0), 0u) << reply;
        pid_t const group = stages[i].toolGroup();
        ASSERT_GT(group, 0);
        if (std::string(cases[i].reply) == timedOut || std::string(cases[i].tool) == "pbcopy") {
            EXPECT_TRUE(processesInGroup(group).empty());
        }
        drivers[i]->closeInput();
        EXPECT_EQ(drivers[i]->readLine().rfind(std::string(cases[i].tool) == "pbcopy" ? "" : "toJweb version ", 0), 0u);
        int const status = drivers[i]->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(groupEnds(group, std::chrono::seconds(2)));
    }
}

// A driver ended while a tool is reading, by TERM to its pid or Ctrl-C to the job, leaves no
// process of the tool's group: neither the tool nor the child it left holding the pipe.
TEST(ClipboardDeadline, EndingTheDriverEndsTheToolsGroup) {
    IgnoredSigpipe const ignored;
    struct Case {
        char const* name;
        char const* body;
        bool toJob;
        int signal;
    };
    Case const cases[] = {
        {"sleeper, TERM to the driver", "sleep 30", false, SIGTERM},
        {"sleeper, Ctrl-C to the job", "sleep 30", true, SIGINT},
        {"child holds the pipe, TERM to the driver", "sleep 30 &\nexit 0", false, SIGTERM},
        {"child holds the pipe, Ctrl-C to the job", "sleep 30 &\nexit 0", true, SIGINT},
    };
    ScratchFolder const root;
    ASSERT_FALSE(root.path().empty());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Stage const stage(root, c.name, "pbpaste", c.body);
        std::unique_ptr<DriverProcess> const driver = stage.start(true);
        ASSERT_TRUE(driver->started());
        ASSERT_TRUE(driver->send(kRead));
        pid_t const group = stage.toolGroup();
        ASSERT_GT(group, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the tool's own child started
        ::kill(c.toJob ? -driver->pid() : driver->pid(), c.signal);
        int const status = driver->wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_TRUE(groupEnds(group, std::chrono::seconds(2)));
        EXPECT_TRUE(tonquill::testing::leftIn(stage.folder + "/tmp").empty());
    }
}

#endif

}  // namespace
