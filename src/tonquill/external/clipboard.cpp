/*
 * Reads and writes the system clipboard by running pbpaste or pbcopy through ToolProcess and
 * moving bytes over its one pipe with poll, all under one deadline set just before the tool
 * starts. A read takes at most one byte past the limit, then closes the pipe, waits for the exit
 * and checks the status, then UTF-8, then trims. A write keeps SIGPIPE blocked through the whole
 * exchange, so a tool that stops reading gives a write error instead of a signal. A timeout ends
 * the tool's group instead of waiting on it.
 */
#include "tonquill/external/clipboard.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tonquill/document/sendable_text.hpp"
#include "tonquill/external/to_core_chunk.hpp"
#include "tonquill/external/tool_process.hpp"

namespace tonquill::host {

namespace {

// A status of -1 counts as a failure before the W macros look at it.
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
        // Checked before blocking: a SIGPIPE that was already pending is left for delivery once
        // the old mask is restored.
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        m_blocked = pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
    }
    ~SigpipeBlock() {
        if (!m_blocked) return;
        if (!m_wasPending) {
            timespec const zero{0, 0};
            // With a zero timeout this takes one pending SIGPIPE if there is one and returns at
            // once otherwise; it retries only when interrupted.
            while (sigtimedwait(&m_pipe, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
        // Restoring the saved mask, rather than unblocking, keeps any block the thread already
        // had.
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
static_assert(kClipboardDeadline == std::chrono::seconds(3), "the error text names 3 s");
// These texts name the limits that the static_asserts above pin, so changing a constant fails the
// build until its text is changed too.
constexpr char kTooLongError[] = "Clipboard text exceeds the 4 MiB limit";
constexpr char kTimedOutError[] = "Clipboard read timed out after 3 s";
constexpr char kNotUtf8Error[] = "Clipboard text is not UTF-8";
constexpr char kFailedError[] = "Clipboard read failed";

enum class ToolRead : std::uint8_t { whole, tooLong, timedOut, failed };

// Waits until `descriptor` is ready for `events`; false once the deadline has passed.
bool waitReady(int descriptor, short events, ToolProcess::Clock::time_point deadline) {
    for (;;) {
        pollfd ready{descriptor, events, 0};
        int const polled = ::poll(&ready, 1, pollMilliseconds(deadline));
        if (polled > 0) return true;
        if (polled < 0 && errno != EINTR) return true;  // the read or write that follows says what failed
        // A zero result before the deadline is reached just polls again.
        if (polled == 0 && ToolProcess::Clock::now() >= deadline) return false;
    }
}

// Reads the tool's output to its end, but never more than `limit` + 1 bytes.
ToolRead readAtMost(ToolProcess& tool, std::string& output, std::size_t limit, ToolProcess::Clock::time_point deadline) {
    std::vector<char> piece(std::size_t{64} << 10);
    for (;;) {
        if (!waitReady(tool.pipe(), POLLIN, deadline)) return ToolRead::timedOut;
        // Reading at most limit + 1 bytes in total tells exactly limit bytes, which counts as
        // whole, from more; wanted is never 0, because output past limit returns at once.
        std::size_t const wanted = std::min(piece.size(), limit + 1 - output.size());
        ssize_t const got = ::read(tool.pipe(), piece.data(), wanted);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return ToolRead::failed;
        // A read of 0 means the tool closed its output.
        if (got == 0) return ToolRead::whole;
        output.append(piece.data(), static_cast<std::size_t>(got));
        if (output.size() > limit) return ToolRead::tooLong;
    }
}

ClipboardReadResult failure(char const* error) {
    ClipboardReadResult result;
    result.error = error;
    return result;
}

}  // namespace

bool toolOnPath(char const* name) { return !findOnPath(name).empty(); }

std::string trimClipboardText(std::string const& text) {
    static constexpr char kBlank[] = " \t\n\r";
    auto const first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    auto const last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

ClipboardReadResult readClipboardText() {
    std::string const path = findOnPath("pbpaste");
    if (path.empty()) return failure(kFailedError);
    auto const deadline = ToolProcess::Clock::now() + kClipboardDeadline;
    std::optional<ToolProcess> tool = ToolProcess::start(path, "pbpaste", ToolProcess::Stream::output);
    if (!tool) return failure("Clipboard read could not start");
    std::string output;
    ToolRead const read = readAtMost(*tool, output, kMaxClipboardReadBytes, deadline);
    if (read == ToolRead::tooLong || read == ToolRead::timedOut) {
        // The rest is never read: the tool is ended rather than drained.
        tool->endGroup();
        return failure(read == ToolRead::tooLong ? kTooLongError : kTimedOutError);
    }
    // The output has already ended here; the wait uses the same deadline that was set before the
    // start.
    tool->closePipe();
    std::optional<int> const status = tool->waitForExit(deadline);
    if (!status) {
        tool->endGroup();
        return failure(kTimedOutError);
    }
    // The exit status is judged before UTF-8, so a failed tool reports "Clipboard read failed"
    // even when its output is also not UTF-8.
    if (read == ToolRead::failed || !exitedCleanly(*status)) return failure(kFailedError);
    if (!isValidUtf8(output)) return failure(kNotUtf8Error);
    ClipboardReadResult result;
    result.ok = true;
    // Trimming removes only ASCII bytes, so the checked text stays valid UTF-8.
    result.text = trimClipboardText(output);
    return result;
}

bool writeClipboardText(std::string const& text) {
    std::string const path = findOnPath("pbcopy");
    if (path.empty()) return false;
    // Made after the PATH check, so a missing pbcopy never touches the signal mask; it lives until
    // return, which covers the close and the wait.
    SigpipeBlock const block;
    auto const deadline = ToolProcess::Clock::now() + kClipboardDeadline;
    std::optional<ToolProcess> tool = ToolProcess::start(path, "pbcopy", ToolProcess::Stream::input);
    if (!tool) return false;
    std::size_t written = 0;
    // Empty text skips the loop, and pbcopy sees only the end of its input.
    while (written < text.size()) {
        if (!waitReady(tool->pipe(), POLLOUT, deadline)) {
            tool->endGroup();
            return false;
        }
        ssize_t const put = ::write(tool->pipe(), text.data() + written, text.size() - written);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put < 0) break;  // the tool closed its input early
        written += static_cast<std::size_t>(put);
    }
    // The pipe is closed and the tool reaped even after a write error; written then falls short,
    // so the result is false.
    tool->closePipe();
    std::optional<int> const status = tool->waitForExit(deadline);
    if (!status) {
        tool->endGroup();
        return false;
    }
    return written == text.size() && exitedCleanly(*status);
}

}  // namespace tonquill::host
