// How the tonquill-run driver ends when its surroundings are odd: standard streams closed at
// start, a script line past the 4 MiB bound, its player ended by a signal the C library keeps
// (32), few open files. Each run ends within its time, says what it must, and leaves no folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver_process_support.hpp"
#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::DriverProcess;
using tonquill::testing::fileLines;
using tonquill::testing::IgnoredSigpipe;
using tonquill::testing::kSanitized;
using tonquill::testing::leftIn;
using tonquill::testing::playerOf;
using tonquill::testing::processesInGroup;
using tonquill::testing::ScratchFolder;

// The wait status of `pid` once it has ended, or -1 (and it is killed) when it has not within
// `limit`.
int waitWithin(pid_t pid, std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t const ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended == -1 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Each start with some of descriptors 0-2 closed (the shell's <&-, >&-, 2>&-) ends within 2 s with
// its status and its one line (or none) on standard error, in its own group with nothing left of
// it, and removes its folder.
TEST(DriverEndings, ClosedStandardStreamsNeverHangTheRun) {
    enum Stream { closed, given };
    struct Case {
        char const* how;
        bool fromInput;  // the script is "-", read from standard input
        Stream input;
        Stream output;
        Stream error;
        int status;
        char const* line;  // the start of the one line on standard error; none when null
    };
    char const* const unwritten = "tonquill-run: the replies could not be written (standard output closed)";
    Case const cases[] = {
        {"- <&-", true, closed, given, given, 1, "tonquill-run: read error"},
        {"- <&- >&-", true, closed, closed, given, 1, "tonquill-run: read error"},
        {"SCRIPT <&-", false, closed, given, given, 0, nullptr},
        {"SCRIPT >&-", false, given, closed, given, 1, unwritten},
        {"SCRIPT <&- >&-", false, closed, closed, given, 1, unwritten},
        {"- >&-", true, given, closed, given, 1, unwritten},
        {"SCRIPT 2>&-", false, given, given, closed, 0, nullptr},
        {"- 2>&-", true, given, given, closed, 0, nullptr},
    };
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const script = folder.write("script.txt", "get_version\n");
    std::string const tmpdir = folder.path() + "/tmp";
    std::string const output = folder.path() + "/output";
    std::string const errors = folder.path() + "/errors";
    std::filesystem::create_directories(tmpdir);
    std::string tmpdirSetting = "TMPDIR=" + tmpdir;
    std::vector<char*> environment{tmpdirSetting.data()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0) environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        std::filesystem::remove(output);
        std::filesystem::remove(errors);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        if (c.input == closed) {
            posix_spawn_file_actions_addclose(&files, STDIN_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&files, STDIN_FILENO, script.c_str(), O_RDONLY, 0);
        }
        if (c.output == closed) {
            posix_spawn_file_actions_addclose(&files, STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (c.error == closed) {
            posix_spawn_file_actions_addclose(&files, STDERR_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        std::string runner = TONQUILL_RUNNER_PATH;
        std::string quiet = "--quiet";
        std::string scriptArgument = c.fromInput ? "-" : script;
        char* argv[] = {runner.data(), quiet.data(), scriptArgument.data(), nullptr};
        pid_t pid = -1;
        int const spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv, environment.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        ASSERT_EQ(spawned, 0);
        int const status = waitWithin(pid, std::chrono::milliseconds(kSanitized ? 10'000 : 2'000));
        ASSERT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        std::vector<std::string> const lines = fileLines(errors);
        if (c.line == nullptr || c.error == closed) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.line);
        }
        if (c.output == given && c.status == 0) {
            EXPECT_EQ(fileLines(output).size(), 1u);  // the version reply
        }
        EXPECT_TRUE(leftIn(tmpdir).empty());
        EXPECT_TRUE(processesInGroup(pid).empty());
    }
}

// A streamed line one byte past the bound is skipped with one line naming it, unread past the
// bound, and the next line answers; a line of exactly the bound plays. Either way the status is
// that of a run with a skipped line (1) or none (0).
TEST(DriverEndings, ALineIsBoundedAt4MiB) {
    IgnoredSigpipe const ignored;
    std::size_t const bound = std::size_t{4} << 20;
    std::string const head = R"({"type": "get_version", "padding": ")";
    std::string const tail = R"("})";
    struct Case {
        std::size_t bytes;
        bool plays;
    };
    for (Case const c : {Case{bound + 1, false}, Case{bound, true}}) {
        SCOPED_TRACE(c.bytes);
        ScratchFolder const folder;
        ASSERT_FALSE(folder.path().empty());
        std::string const tmpdir = folder.path() + "/tmp";
        std::filesystem::create_directories(tmpdir);
        DriverProcess driver(tmpdir, {"--quiet"}, false, folder.path() + "/errors");
        ASSERT_TRUE(driver.started());
        ASSERT_TRUE(driver.send(head + std::string(c.bytes - head.size() - tail.size(), 'x') + tail));
        ASSERT_TRUE(driver.send("get_version"));
        if (c.plays) {
            EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
        }
        EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
        driver.closeInput();
        int const status = driver.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (c.plays ? 0 : 1)) << status;
        std::vector<std::string> const lines = fileLines(folder.path() + "/errors");
        if (c.plays) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"tonquill-run: line 1: longer than 4 MiB (4194305 bytes), skipped"});
        }
        EXPECT_TRUE(leftIn(tmpdir).empty());
    }
}

// Signal 32, kept by the C library, ends the player: the driver names it and ends by it too (or,
// where the C library catches 32 itself, exits 128 + 32).
TEST(DriverEndings, APlayerEndedBySignal32EndsTheDriverByIt) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/tmp";
    std::filesystem::create_directories(tmpdir);
    DriverProcess driver(tmpdir, {"--quiet"}, true, folder.path() + "/errors", {}, 0, true);
    ASSERT_TRUE(driver.started());
    ASSERT_TRUE(driver.send("get_version"));
    EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
    pid_t const player = playerOf(driver.pid());
    ASSERT_GT(player, 0);
    ::kill(player, 32);
    int const status = driver.wait();
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == 32) || (WIFEXITED(status) && WEXITSTATUS(status) == 160))
        << status;
    std::vector<std::string> const lines = fileLines(folder.path() + "/errors");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("signal 32"), std::string::npos) << lines[0];
    EXPECT_TRUE(leftIn(tmpdir).empty());
}

// Near the limit on open files the watch still removes the folder when a signal ends the run.
TEST(DriverEndings, FewOpenFilesLeaveNoFolder) {
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string const tmpdir = folder.path() + "/tmp";
    std::filesystem::create_directories(tmpdir);
    DriverProcess driver(tmpdir, {"--quiet"}, false, folder.path() + "/errors", {}, 9);
    ASSERT_TRUE(driver.started());
    ASSERT_TRUE(driver.send("get_version"));
    EXPECT_EQ(driver.readLine().rfind("toJweb version ", 0), 0u);
    ::kill(driver.pid(), SIGTERM);
    int const status = driver.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(leftIn(tmpdir).empty());
    EXPECT_EQ(fileLines(folder.path() + "/errors"), std::vector<std::string>{});
}

#endif

}  // namespace
