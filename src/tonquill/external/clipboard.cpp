#include "tonquill/external/clipboard.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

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
