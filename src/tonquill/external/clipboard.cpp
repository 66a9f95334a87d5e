#include "tonquill/external/clipboard.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <pthread.h>
#include <sys/wait.h>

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

}  // namespace

std::string trimClipboardText(std::string const& text) {
    static constexpr char kBlank[] = " \t\n\r";
    auto const first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    auto const last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

ClipboardReadResult readClipboardText() {
    ClipboardReadResult result;
    FILE* pipe = popen("pbpaste", "r");
    if (pipe == nullptr) {
        result.error = "Clipboard read could not start";
        return result;
    }
    std::string output;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    bool const readFailed = std::ferror(pipe) != 0;
    int const status = pclose(pipe);
    if (readFailed || !exitedCleanly(status)) {
        result.error = "Clipboard read failed";
        return result;
    }
    result.ok = true;
    result.text = trimClipboardText(output);
    return result;
}

bool writeClipboardText(std::string const& text) {
    SigpipeBlock const block;
    FILE* pipe = popen("pbcopy", "w");
    if (pipe == nullptr) return false;
    bool const written = text.empty() || std::fwrite(text.data(), 1, text.size(), pipe) == text.size();
    bool const flushed = std::fflush(pipe) == 0;
    int const status = pclose(pipe);
    return written && flushed && exitedCleanly(status);
}

}  // namespace tonquill::host
