// A clipboard read whose tool's group number came free during the read, and now leads another
// process's group in the run's own session: when the run ends the tool's group itself (its guard
// killed, or its guard's clean end unseen under an inherited SIGCHLD ignored), that process lives.
// The number is handed on in a PID namespace of the test's own (through ns_last_pid), where this
// same test runs again as the namespace's first process; skipped where no namespace can be made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_stage_support.hpp"
#include "driver_process_support.hpp"
#include "driver_run_support.hpp"
#include "tonquill/external/tool_group_ownership.hpp"
#include "tonquill/external/tool_process.hpp"

extern char** environ;

namespace {

#if defined(TONQUILL_RUNNER_PATH) && defined(__linux__)

using tonquill::testing::IgnoredSigpipe;
using tonquill::testing::kSanitized;
using tonquill::testing::ScratchFolder;
using tonquill::testing::Stage;
using Clock = std::chrono::steady_clock;

constexpr char kInside[] = "TONQUILL_GROUP_REUSE_INSIDE";  // set for the run in the namespace
constexpr char kThisTest[] = "ClipboardGroupReuse.AFreedNumberLeadingAnotherGroupIsNeverSignalled";
constexpr char kTimedOut[] =
    R"(toJweb host_error {"error":"Clipboard read timed out after 3 s","ok":false,"payload":{"code":"clipboard_read_failed")";

bool startsWith(std::string const& text, char const* start) { return text.rfind(start, 0) == 0; }

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Every child of ours that has ended, orphans of the namespace included, with its wait status.
std::map<pid_t, int> g_ended;

void reapEnded() {
    int status = 0;
    for (pid_t pid; (pid = ::waitpid(-1, &status, WNOHANG)) > 0;) g_ended[pid] = status;
}

// A driver with SIGCHLD ignored from the start when `ignoreChild`, as a shell's `trap '' CHLD`
// before `exec tonquill-run` leaves it (bash's; dash's does not).
class Run {
public:
    Run(Stage const& stage, bool ignoreChild) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> arguments{TONQUILL_RUNNER_PATH, "--quiet"};
        char const* path = std::getenv("PATH");
        std::vector<std::string> environment{"TMPDIR=" + stage.folder + "/tmp",
                                             "PATH=" + stage.folder + "/bin:" + (path ? path : "/usr/bin:/bin")};
        std::string const errors = stage.folder + "/errors";
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Async-signal-safe calls only: this process may have other threads.
            struct sigaction child {};
            child.sa_handler = ignoreChild ? SIG_IGN : SIG_DFL;
            ::sigaction(SIGCHLD, &child, nullptr);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            int const file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (file != -1) ::dup2(file, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Run() {
        closeInput();
        if (m_out != -1) ::close(m_out);
        if (m_pid > 0 && g_ended.count(m_pid) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Run(Run const&) = delete;
    Run& operator=(Run const&) = delete;

    bool started() const { return m_pid > 0; }
    bool send(std::string const& line) {
        std::string const text = line + "\n";
        return ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    void closeInput() {
        if (m_in != -1) ::close(m_in);
        m_in = -1;
    }
    // The next line by `deadline`; empty at the end of the output or the deadline.
    std::string readLine(Clock::time_point deadline) {
        std::string line;
        for (char c = 0;;) {
            pollfd ready{m_out, POLLIN, 0};
            if (::poll(&ready, 1, tonquill::host::pollMilliseconds(deadline)) != 1 || ::read(m_out, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }
    // The exit status once the driver has ended by `deadline`; -1 when it has not.
    int wait(Clock::time_point deadline) {
        while (g_ended.count(m_pid) == 0 && Clock::now() < deadline) {
            reapEnded();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return g_ended.count(m_pid) != 0 ? g_ended[m_pid] : -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

// True once no process holds `number`, as a pid or as a group, by `deadline`; the orphans that
// come to us meanwhile are reaped, as an init's.
bool numberFree(pid_t number, Clock::time_point deadline) {
    for (;;) {
        reapEnded();
        bool const held = ::access(("/proc/" + std::to_string(number)).c_str(), F_OK) == 0 ||
                          !tonquill::testing::processesInGroup(number).empty();
        if (!held) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A child of ours with pid `number`, leading a group of that number in our session; -1 when the
// number could not be had. Spawned, not forked: a sanitizer's fork can use up pids of its own
// between the write to ns_last_pid and the child, and glibc's posix_spawn is one clone.
pid_t leaderAt(pid_t number) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    // Holding none of the drivers' pipes, which must end with them.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    char sleepName[] = "sleep";
    char seconds[] = "60";
    char* arguments[] = {sleepName, seconds, nullptr};
    pid_t found = -1;
    for (int attempt = 0; attempt < 50 && found == -1; ++attempt) {
        int const last = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        if (last == -1) break;
        std::string const before = std::to_string(number - 1);
        bool const written = ::write(last, before.data(), before.size()) == static_cast<ssize_t>(before.size());
        ::close(last);
        if (!written) break;
        pid_t child = -1;
        if (::posix_spawnp(&child, sleepName, &actions, &attributes, arguments, environ) != 0) break;
        if (child == number) {
            found = child;
        } else {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return found;
}

// This test as the namespace's first process.
void handOnFreedNumbers() {
    ASSERT_EQ(::getpid(), 1) << "not the first process of a PID namespace";
    if (::access("/proc/sys/kernel/ns_last_pid", W_OK) != 0) {
        GTEST_SKIP() << "ns_last_pid cannot be written in this namespace: a freed number cannot be handed on";
    }
    int const handle = tonquill::host::openProcessHandle(::getpid());
    bool const handles = handle != -1;
    if (handles) ::close(handle);
    IgnoredSigpipe const ignored;
    struct Case {
        char const* name;
        char const* body;
        bool ignoreChild;  // the driver inherits SIGCHLD ignored
        bool guardKilled;  // the tool's exit is then learnt only from its handle
    };
    // A setsid child holds the output, so the read lasts its 3 s, while the tool's group empties.
    Case const cases[] = {
        {"the tool kills its guard, SIGCHLD ignored", "setsid sleep 30 &\nkill -9 $PPID\nexec sleep 30", true, true},
        {"the tool kills its guard", "setsid sleep 30 &\nkill -9 $PPID\nexec sleep 30", false, true},
        {"the tool exits, SIGCHLD ignored", "setsid sleep 30 &\nexit 0", true, false},
    };
    ScratchFolder const root;
    ASSERT_FALSE(root.path().empty());
    std::vector<Stage> stages;
    std::vector<std::unique_ptr<Run>> runs;
    std::vector<bool> used;
    for (Case const& c : cases) {
        used.push_back(handles || !c.guardKilled);
        if (!used.back()) continue;
        stages.emplace_back(root, c.name, "pbpaste", c.body);
        runs.push_back(std::make_unique<Run>(stages.back(), c.ignoreChild));
        ASSERT_TRUE(runs.back()->started());
        ASSERT_TRUE(runs.back()->send("get_version"));
    }
    auto const startDeadline = Clock::now() + std::chrono::seconds(kSanitized ? 30 : 10);
    for (auto& run : runs) ASSERT_TRUE(startsWith(run->readLine(startDeadline), "toJweb version "));
    auto const sent = Clock::now();
    for (auto& run : runs) ASSERT_TRUE(run->send("fromJweb read_clipboard {}"));
    // Each number, once free, to a new leader of a group of its own, well before the reads end.
    // All of them free first: a tool still starting could take a number meant for a leader.
    std::vector<pid_t> numbers;
    for (Stage const& stage : stages) {
        numbers.push_back(stage.toolGroup(std::chrono::seconds(2)));
        ASSERT_GT(numbers.back(), 1) << stage.folder;
    }
    for (pid_t const number : numbers) {
        ASSERT_TRUE(numberFree(number, Clock::now() + std::chrono::seconds(2))) << number;
        g_ended.erase(number);  // the tool's end, when it came to us
    }
    std::vector<pid_t> leaders;
    for (pid_t const number : numbers) {
        leaders.push_back(leaderAt(number));
        ASSERT_EQ(leaders.back(), number) << "the freed number could not be handed on";
    }
    ASSERT_LT(Clock::now() - sent, std::chrono::milliseconds(2'500)) << "the numbers were handed on too late";
    auto const replyDeadline = sent + std::chrono::seconds(kSanitized ? 8 : 5);
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (!used[i]) continue;
        SCOPED_TRACE(cases[i].name);
        Run& run = *runs[at];
        std::string const reply = run.readLine(replyDeadline);
        EXPECT_TRUE(startsWith(reply, kTimedOut)) << reply;
        run.closeInput();
        EXPECT_EQ(run.readLine(replyDeadline + std::chrono::seconds(2)), "");
        int const status = run.wait(replyDeadline + std::chrono::seconds(4));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        reapEnded();
        EXPECT_EQ(g_ended.count(leaders[at]), 0u) << "the process now leading the freed number was ended";
        ++at;
    }
    for (pid_t const leader : leaders) {
        if (g_ended.count(leader) != 0) continue;
        ::kill(leader, SIGKILL);
        ::waitpid(leader, nullptr, 0);
    }
    if (!handles) GTEST_SKIP() << "no pidfd from this kernel: only the case with the guard alive was run";
    // What the tools left (their setsid children) ends with the namespace, as this process exits.
}

// The namespace: a PID namespace with its own /proc, in a user namespace of our own (or, for root
// where none can be made, in ours), whose first process is this test run again; the namespace's
// processes all end with it.
TEST(ClipboardGroupReuse, AFreedNumberLeadingAnotherGroupIsNeverSignalled) {
    if (std::getenv(kInside) != nullptr) {
        handOnFreedNumbers();
        return;
    }
    std::string const unshare = tonquill::host::findOnPath("unshare");
    if (unshare.empty()) GTEST_SKIP() << "no unshare (util-linux) on PATH to make a PID namespace";
    std::error_code error;
    std::string const self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    ASSERT_FALSE(error);
    std::vector<std::vector<std::string>> ways{{"--user", "--map-root-user"}};
    if (::geteuid() == 0) ways.push_back({});
    std::vector<std::string> environment{std::string(kInside) + "=1"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!startsWith(*variable, "GTEST_OUTPUT=")) environment.emplace_back(*variable);  // not over our report
    }
    std::string refusals;
    for (std::vector<std::string> const& way : ways) {
        std::vector<std::string> arguments{unshare};
        arguments.insert(arguments.end(), way.begin(), way.end());
        arguments.insert(arguments.end(), {"--pid", "--fork", "--mount-proc", "--kill-child", "--", self,
                                           std::string("--gtest_filter=") + kThisTest});
        int output[2];
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, output[1], STDERR_FILENO);
        std::vector<char*> argv = pointers(arguments);
        std::vector<char*> envp = pointers(environment);
        pid_t pid = -1;
        int const failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        ::close(output[1]);
        if (failed != 0) {
            ::close(output[0]);
            GTEST_SKIP() << "unshare could not be started";
        }
        // Killing unshare ends its child (--kill-child), the namespace's first process, and so the
        // whole namespace.
        auto const deadline = Clock::now() + std::chrono::seconds(kSanitized ? 60 : 30);
        std::string text;
        char piece[4096];
        for (;;) {
            pollfd ready{output[0], POLLIN, 0};
            if (::poll(&ready, 1, tonquill::host::pollMilliseconds(deadline)) != 1) break;
            ssize_t const got = ::read(output[0], piece, sizeof piece);
            if (got <= 0) break;
            text.append(piece, static_cast<std::size_t>(got));
        }
        ::close(output[0]);
        bool const late = Clock::now() >= deadline;
        if (late) ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_FALSE(late) << "the run in the namespace did not end:\n" << text;
        if (text.find("[ RUN      ]") == std::string::npos) {
            refusals += text;  // no namespace this way
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        if (text.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << text;
        return;
    }
    GTEST_SKIP() << "no PID namespace could be made here: " << refusals;
}

#endif

}  // namespace
