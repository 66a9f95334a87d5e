#include "tonquill/external/clipboard.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tonquill/external/to_core_chunk.hpp"

extern char** environ;

namespace tonquill::host {

namespace {

bool exitedCleanly(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Blocks SIGPIPE on this thread for its lifetime; a SIGPIPE raised meanwhile is consumed
// unless one was already pending before.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        m_blocked = pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
    }
    ~SigpipeBlock() {
        if (!m_blocked) return;
        if (!m_wasPending) {
            timespec const zero{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeBlock(SigpipeBlock const&) = delete;
    SigpipeBlock& operator=(SigpipeBlock const&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_wasPending = false;
    bool m_blocked = false;
};

static_assert(kMaxClipboardReadBytes == kMaxToCoreMessageBytes, "a clipboard read takes back the longest request");
static_assert(kMaxClipboardReadBytes == std::size_t{4} << 20, "the error text names 4 MiB");
constexpr char kTooLongError[] = "Clipboard text exceeds the 4 MiB limit";

enum class ToolRead : std::uint8_t { whole, tooLong, failed };

// "pbpaste" started without a shell, its standard output on a pipe. Its signal mask is emptied
// and SIGPIPE restored to the default, so a reader that stops early ends a tool still writing
// even when this process ignores SIGPIPE.
class ClipboardTool {
public:
    static std::optional<ClipboardTool> start() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigset_t pipeSignal;
        sigemptyset(&none);
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        char name[] = "pbpaste";
        char* arguments[] = {name, nullptr};
        pid_t pid = -1;
        int const failed = posix_spawnp(&pid, name, &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed != 0) {
            ::close(ends[0]);
            return std::nullopt;
        }
        return ClipboardTool(pid, ends[0]);
    }

    ClipboardTool(ClipboardTool&& other) noexcept
        : m_pid(std::exchange(other.m_pid, -1)), m_output(std::exchange(other.m_output, -1)) {}
    ClipboardTool(ClipboardTool const&) = delete;
    ClipboardTool& operator=(ClipboardTool const&) = delete;
    ClipboardTool& operator=(ClipboardTool&&) = delete;
    ~ClipboardTool() {
        kill();
        (void)finish();
    }

    // Reads to the end of the output, but never more than `limit` + 1 bytes.
    ToolRead readAtMost(std::string& output, std::size_t limit) {
        std::vector<char> piece(std::size_t{64} << 10);
        for (;;) {
            std::size_t const wanted = std::min(piece.size(), limit + 1 - output.size());
            ssize_t const got = ::read(m_output, piece.data(), wanted);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return ToolRead::failed;
            if (got == 0) return ToolRead::whole;
            output.append(piece.data(), static_cast<std::size_t>(got));
            if (output.size() > limit) return ToolRead::tooLong;
        }
    }

    void kill() {
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
    }

    // Closes the pipe first (a tool still writing then meets SIGPIPE) and reaps the tool; true
    // when it exited 0.
    bool finish() {
        if (m_output >= 0) ::close(std::exchange(m_output, -1));
        if (m_pid <= 0) return false;
        int status = -1;
        while (::waitpid(m_pid, &status, 0) == -1 && errno == EINTR) {
        }
        m_pid = -1;
        return exitedCleanly(status);
    }

private:
    ClipboardTool(pid_t pid, int output) : m_pid(pid), m_output(output) {}

    pid_t m_pid = -1;
    int m_output = -1;
};

}  // namespace

bool toolOnPath(char const* name) {
    char const* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view folders(path);
    for (;;) {
        std::size_t const colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        if (folder.empty()) folder = ".";  // an empty entry is the current folder, as for a shell
        std::string const file = std::string(folder) + "/" + name;
        struct stat found {};
        if (::stat(file.c_str(), &found) == 0 && S_ISREG(found.st_mode) && ::access(file.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

std::string trimClipboardText(std::string const& text) {
    static constexpr char kBlank[] = " \t\n\r";
    auto const first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    auto const last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

ClipboardReadResult readClipboardText() {
    ClipboardReadResult result;
    // Without the tool the shell would only say "not found" on our standard error.
    if (!toolOnPath("pbpaste")) {
        result.error = "Clipboard read failed";
        return result;
    }
    std::optional<ClipboardTool> tool = ClipboardTool::start();
    if (!tool) {
        result.error = "Clipboard read could not start";
        return result;
    }
    std::string output;
    ToolRead const read = tool->readAtMost(output, kMaxClipboardReadBytes);
    if (read == ToolRead::tooLong) {
        // The rest is never read: the tool is stopped rather than drained.
        tool->kill();
        (void)tool->finish();
        result.error = kTooLongError;
        return result;
    }
    bool const exited = tool->finish();
    if (read == ToolRead::failed || !exited) {
        result.error = "Clipboard read failed";
        return result;
    }
    result.ok = true;
    result.text = trimClipboardText(output);
    return result;
}

bool writeClipboardText(std::string const& text) {
    if (!toolOnPath("pbcopy")) return false;
    SigpipeBlock const block;
    FILE* pipe = popen("pbcopy", "w");
    if (pipe == nullptr) return false;
    bool const written = text.empty() || std::fwrite(text.data(), 1, text.size(), pipe) == text.size();
    bool const flushed = std::fflush(pipe) == 0;
    int const status = pclose(pipe);
    return written && flushed && exitedCleanly(status);
}

}  // namespace tonquill::host
