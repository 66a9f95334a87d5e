// How the tonquill-run driver ends when its surroundings are odd: standard streams closed at
// start, left non-blocking, a folder for input, replies nobody can take, a script line past the
// 4 MiB bound, its player ended by a signal the C library keeps (32), few open files. Each run
// ends within its time, says what it must, and leaves no folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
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

// What `descriptor` gives until its end, or until `limit` has passed.
std::string readAllWithin(int descriptor, std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    char buffer[4096];
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{descriptor, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) return text;
        ssize_t const got = ::read(descriptor, buffer, sizeof buffer);
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::size_t versionReplies(std::vector<std::string> const& lines) {
    std::size_t count = 0;
    for (std::string const& line : lines) count += line.rfind("toJweb version ", 0) == 0 ? 1 : 0;
    return count;
}

std::vector<std::string> linesOf(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A playable line of exactly `bytes` bytes of content.
std::string versionLineOf(std::size_t bytes) {
    std::string const head = R"({"type": "get_version", "padding": ")";
    std::string const tail = R"("})";
    return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
}

// The standard streams a row starts the driver with. A non-blocking pipe is the driver's end
// with O_NONBLOCK set, as some job runners leave it; the test writes it, or reads it, 0.5 s late.
enum class Input { closed, script, folder, nonBlockingPipe };
enum class Output { closed, file, full, goneReader, nonBlockingPipe };
enum class Script { version, manyVersions, crlfAtBound, crlfPastBound, crAtEndAtBound };

// Each start with odd standard streams (the shell's <&-, >&-, 2>&-, >/dev/full, < DIR, a reader
// gone while SIGPIPE is ignored, a non-blocking pipe) or a CRLF line (or a last line ending in a
// CR) at the 4 MiB bound ends
// within 2 s (the late rows after their wait) with its status and its one line (or none) on
// standard error, in its own group with nothing left of it, and removes its folder.
TEST(DriverEndings, OddStandardStreamsEndTheRunWithTheirReason) {
    struct Case {
        char const* how;
        bool fromInput;  // the script is "-", read from standard input
        Input input;
        Output output;
        bool errorClosed;
        Script script;
        int status;
        std::string line;     // the one line on standard error; none when empty
        std::size_t replies;  // version replies that reach the output (a file or a pipe)
    };
    std::size_t const bound = std::size_t{4} << 20;
    std::size_t const manyVersions = 200;  // more replies than the one-page pipe holds
    std::string const unwritten = "tonquill-run: the replies could not be written";
    std::string const readError = "tonquill-run: read error";
    Case const cases[] = {
        {"- <&-", true, Input::closed, Output::file, false, Script::version, 1, readError + " (standard input closed)", 0},
        {"- <&- >&-", true, Input::closed, Output::closed, false, Script::version, 1, readError + " (standard input closed)", 0},
        {"SCRIPT <&-", false, Input::closed, Output::file, false, Script::version, 0, "", 1},
        {"SCRIPT >&-", false, Input::script, Output::closed, false, Script::version, 1, unwritten + " (standard output closed)", 0},
        {"SCRIPT <&- >&-", false, Input::closed, Output::closed, false, Script::version, 1, unwritten + " (standard output closed)", 0},
        {"- >&-", true, Input::script, Output::closed, false, Script::version, 1, unwritten + " (standard output closed)", 0},
        {"SCRIPT 2>&-", false, Input::script, Output::file, true, Script::version, 0, "", 1},
        {"- 2>&-", true, Input::script, Output::file, true, Script::version, 0, "", 1},
        {"- < DIR", true, Input::folder, Output::file, false, Script::version, 1, readError + ": " + std::strerror(EISDIR), 0},
        {"- >/dev/full", true, Input::script, Output::full, false, Script::version, 1, unwritten + ": " + std::strerror(ENOSPC), 0},
        {"- | (reader gone, SIGPIPE ignored)", true, Input::script, Output::goneReader, false, Script::version, 1,
         unwritten + ": " + std::strerror(EPIPE), 0},
        {"- < (non-blocking pipe written 0.5 s late)", true, Input::nonBlockingPipe, Output::file, false, Script::version, 0,
         "", 1},
        {"SCRIPT > (non-blocking one-page pipe read 0.5 s late)", false, Input::script, Output::nonBlockingPipe, false,
         Script::manyVersions, 0, "", manyVersions},
        {"SCRIPT (a CRLF line of 4 MiB of content, then one more)", false, Input::script, Output::file, false,
         Script::crlfAtBound, 0, "", 2},
        {"SCRIPT (a CRLF line of 4 MiB + 1 of content, then one more)", false, Input::script, Output::file, false,
         Script::crlfPastBound, 1, "tonquill-run: line 1: longer than 4 MiB (4194305 bytes), skipped", 1},
        {"SCRIPT (one line, then 4 MiB of content and a CR at the end of the input)", false, Input::script, Output::file,
         false, Script::crAtEndAtBound, 0, "", 2},
    };
    // Writes to a pipe whose driver has gone fail instead of ending the test; the gone-reader row's
    // driver starts with SIGPIPE ignored, as this process has it.
    IgnoredSigpipe const ignored;
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    std::string many;
    for (std::size_t i = 0; i < manyVersions; ++i) many += "get_version\n";
    std::string const scripts[] = {
        folder.write("version.txt", "get_version\n"),
        folder.write("many.txt", many),
        folder.write("crlf-at-bound.txt", versionLineOf(bound) + "\r\nget_version\r\n"),
        folder.write("crlf-past-bound.txt", versionLineOf(bound + 1) + "\r\nget_version\r\n"),
        folder.write("cr-at-end-at-bound.txt", "get_version\n" + versionLineOf(bound) + "\r"),
    };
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
        std::string const& script = scripts[static_cast<std::size_t>(c.script)];
        std::filesystem::remove(output);
        std::filesystem::remove(errors);
        int inputPipe[2] = {-1, -1};
        int outputPipe[2] = {-1, -1};
        ASSERT_EQ(::pipe2(inputPipe, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(outputPipe, O_CLOEXEC), 0);
        // The flag goes on the driver's ends only: those open files are shared with nobody else.
        ASSERT_NE(::fcntl(inputPipe[0], F_SETFL, O_NONBLOCK), -1);
        ASSERT_NE(::fcntl(outputPipe[1], F_SETFL, O_NONBLOCK), -1);
        ASSERT_NE(::fcntl(outputPipe[1], F_SETPIPE_SZ, 4096), -1);
        if (c.output == Output::goneReader) {
            ::close(outputPipe[0]);
            outputPipe[0] = -1;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        switch (c.input) {
            case Input::closed: posix_spawn_file_actions_addclose(&files, STDIN_FILENO); break;
            case Input::script: posix_spawn_file_actions_addopen(&files, STDIN_FILENO, script.c_str(), O_RDONLY, 0); break;
            case Input::folder: posix_spawn_file_actions_addopen(&files, STDIN_FILENO, folder.path().c_str(), O_RDONLY, 0); break;
            case Input::nonBlockingPipe: posix_spawn_file_actions_adddup2(&files, inputPipe[0], STDIN_FILENO); break;
        }
        switch (c.output) {
            case Output::closed: posix_spawn_file_actions_addclose(&files, STDOUT_FILENO); break;
            case Output::file:
                posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                break;
            case Output::full: posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/full", O_WRONLY, 0); break;
            case Output::goneReader:
            case Output::nonBlockingPipe: posix_spawn_file_actions_adddup2(&files, outputPipe[1], STDOUT_FILENO); break;
        }
        if (c.errorClosed) {
            posix_spawn_file_actions_addclose(&files, STDERR_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t sigpipe;
        sigemptyset(&sigpipe);
        sigaddset(&sigpipe, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &sigpipe);
        posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETPGROUP |
                                                                 (c.output == Output::goneReader ? 0 : POSIX_SPAWN_SETSIGDEF)));
        std::string runner = TONQUILL_RUNNER_PATH;
        std::string quiet = "--quiet";
        std::string scriptArgument = c.fromInput ? "-" : script;
        char* argv[] = {runner.data(), quiet.data(), scriptArgument.data(), nullptr};
        pid_t pid = -1;
        int const spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv, environment.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        ::close(inputPipe[0]);
        ::close(outputPipe[1]);
        if (spawned != 0) {
            ::close(inputPipe[1]);
            if (outputPipe[0] != -1) ::close(outputPipe[0]);
            FAIL() << "not started: " << std::strerror(spawned);
        }
        std::chrono::milliseconds const limit(kSanitized ? 10'000 : 2'000);
        if (c.input == Input::nonBlockingPipe) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::string const text = "get_version\n";
            EXPECT_EQ(::write(inputPipe[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        }
        ::close(inputPipe[1]);
        std::string piped;
        if (c.output == Output::nonBlockingPipe) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            piped = readAllWithin(outputPipe[0], limit);
        }
        if (outputPipe[0] != -1) ::close(outputPipe[0]);
        // Every row is checked, whichever fails.
        int const status = waitWithin(pid, limit);
        EXPECT_NE(status, -1) << "still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        std::vector<std::string> const lines = fileLines(errors);
        if (c.line.empty() || c.errorClosed) {
            EXPECT_EQ(lines, std::vector<std::string>{});
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        }
        if (c.output == Output::file) {
            EXPECT_EQ(versionReplies(fileLines(output)), c.replies);
        } else if (c.output == Output::nonBlockingPipe) {
            EXPECT_EQ(versionReplies(linesOf(piped)), c.replies);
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
