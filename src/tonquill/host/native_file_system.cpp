#include "tonquill/host/native_file_system.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tonquill/document/sendable_text.hpp"

namespace tonquill::host {

namespace {

// What each family says when a step fails.
struct NativeFileMessages {
    std::string createDirectory;
    bool createDirectoryNamesFolder;
    std::string open;
    bool openNamesPath;
    std::string tooLarge;
    std::optional<std::size_t> writeLimit;
    std::string createTemporary;
    std::string writeTemporary;
    std::string flushTemporary;
    std::string install;
    std::string link;
    std::string flushDirectory;
    std::string lock;
};

NativeFileMessages const& presetMessages() {
    static NativeFileMessages const messages{
        "Could not create preset directory", false,
        "Could not open preset library", false,
        "Preset library exceeds the 2 MiB limit", kMaximumStoredFileSize,
        "Could not create temporary preset file",
        "Could not write temporary preset file",
        "Could not flush temporary preset file",
        "Could not install preset library",
        "Could not link preset library",
        "Could not flush preset directory",
        "Could not acquire preset library lock",
    };
    return messages;
}

NativeFileMessages const& userSettingsMessages() {
    static NativeFileMessages const messages{
        "Could not create user settings directory: ", true,
        "Could not open user settings file: ", true,
        "User settings file exceeds the 2 MiB limit", std::nullopt,
        "Could not create temporary user settings file",
        "Could not write temporary user settings file",
        "Could not flush temporary user settings file",
        "Could not install user settings file",
        "Could not link user settings file",
        "Could not flush user settings directory",
        "Could not acquire user settings lock",
    };
    return messages;
}

// Ignores SIGXFSZ while a file is written, so a write past the process's file-size limit fails
// with EFBIG (and the save rolls back) instead of killing the host. Nested and concurrent guards
// share one saved disposition.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        std::lock_guard lock(mutex());
        if (depth()++ == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, &saved());
        }
    }
    ~FileSizeSignalIgnored() {
        std::lock_guard lock(mutex());
        if (--depth() == 0) ::sigaction(SIGXFSZ, &saved(), nullptr);
    }
    FileSizeSignalIgnored(FileSizeSignalIgnored const&) = delete;
    FileSizeSignalIgnored& operator=(FileSizeSignalIgnored const&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int& depth() {
        static int d = 0;
        return d;
    }
    static struct sigaction& saved() {
        static struct sigaction s {};
        return s;
    }
};

// One blocked helper at most per lock file (by device and inode) in the process: a request that
// finds the helper of an abandoned wait still blocked fails after a short grace
// (kStoreLockReleaseGrace), so a stuck holder costs one thread and one descriptor, not one per
// request. A caller that finds a helper still waited on
// waits (within its own limit) for that helper to finish and then tries again.
struct LockWait {
    bool finished = false;
    bool held = false;
    bool abandoned = false;
};

struct LockWaits {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<LockWait>> pending;
};

LockWaits& lockWaits() {
    static auto* const waits = new LockWaits();  // never destroyed: detached helpers outlive exit
    return *waits;
}

// Takes flock(LOCK_EX) on fd, waiting at most kStoreLockWaitLimit; true when held. A blocking
// flock is queued by the kernel, so a busy holder that takes the lock again and again does not
// starve the waiter as polling would. It runs on a helper thread over a duplicate of fd (the same
// open file, hence the same lock) so the wait can be abandoned: an abandoned helper releases the
// lock as soon as it gets it, by closing the last descriptor of that open file.
bool lockExclusiveWithin(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    std::pair<dev_t, ino_t> const file{status.st_dev, status.st_ino};
    auto const deadline = std::chrono::steady_clock::now() + kStoreLockWaitLimit;
    LockWaits& waits = lockWaits();
    std::unique_lock lock(waits.mutex);
    for (auto found = waits.pending.find(file); found != waits.pending.end(); found = waits.pending.find(file)) {
        std::shared_ptr<LockWait> const other = found->second;
        // An abandoned helper still blocked means a stuck holder: refuse soon, without a second
        // thread. It may instead have just been handed the lock its holder let go of.
        auto const limit = other->abandoned
                               ? std::min(deadline, std::chrono::steady_clock::now() + kStoreLockReleaseGrace)
                               : deadline;
        if (!waits.changed.wait_until(lock, limit, [&] { return other->finished; })) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    }

    auto wait = std::make_shared<LockWait>();
    int const duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) return false;
    try {
        std::thread([wait, duplicate, file, &waits] {
            int result = 0;
            do {
                result = ::flock(duplicate, LOCK_EX);
            } while (result != 0 && errno == EINTR);
            {
                std::lock_guard done(waits.mutex);
                wait->finished = true;
                wait->held = result == 0 && !wait->abandoned;
                ::close(duplicate);  // the caller's descriptor keeps a lock it still wants
                auto const found = waits.pending.find(file);
                if (found != waits.pending.end() && found->second == wait) waits.pending.erase(found);
            }
            waits.changed.notify_all();
        }).detach();
    } catch (std::system_error const&) {
        ::close(duplicate);
        return false;
    }
    waits.pending[file] = wait;
    waits.changed.wait_until(lock, deadline, [&] { return wait->finished; });
    if (!wait->finished) wait->abandoned = true;
    return wait->held;
}

// Errors of creating a file in a folder this process may not write.
bool folderNotWritable(int error) { return error == EACCES || error == EPERM || error == EROFS; }

class NativePresetFileLock final : public PresetFileLock {
public:
    explicit NativePresetFileLock(int fd) noexcept : m_fd(fd) {}
    NativePresetFileLock(NativePresetFileLock const&) = delete;
    NativePresetFileLock& operator=(NativePresetFileLock const&) = delete;
    ~NativePresetFileLock() override {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }

private:
    int m_fd = -1;
};

class NativePresetFileSystem final : public PresetFileSystem {
public:
    explicit NativePresetFileSystem(NativeFileMessages const& messages) : m_messages(messages) {}

    bool isRegularFile(std::string const& path) override {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    }

    void createDirectories(std::string const& path) override {
        if (path.empty()) return;
        std::string const parent = parentPath(path);
        if (!parent.empty() && parent != path) createDirectories(parent);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            fail(m_messages.createDirectory +
                 (m_messages.createDirectoryNamesFolder ? namedPath(path) : std::string()));
        }
    }

    void remove(std::string const& path) override { ::unlink(path.c_str()); }

    std::string read(std::string const& path) override {
        int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail(openFailure(path));
        struct stat status {};
        if (::fstat(fd, &status) != 0) closeAndFail(fd, openFailure(path));
        if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > kMaximumStoredFileSize) {
            closeAndFail(fd, m_messages.tooLarge);
        }
        std::string bytes;
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t filled = 0;
        for (;;) {
            // A file that grows while being read is still held to the limit.
            if (filled == bytes.size()) {
                if (bytes.size() > kMaximumStoredFileSize) closeAndFail(fd, m_messages.tooLarge);
                bytes.resize(bytes.size() + 4096);
            }
            ssize_t const count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) closeAndFail(fd, openFailure(path));
            if (count == 0) break;
            filled += static_cast<std::size_t>(count);
        }
        ::close(fd);
        if (filled > kMaximumStoredFileSize) fail(m_messages.tooLarge);
        bytes.resize(filled);
        return bytes;
    }

    void writeTemporary(std::string const& path, std::string const& contents) override {
        if (m_messages.writeLimit && contents.size() > *m_messages.writeLimit) fail(m_messages.tooLarge);
        // Whatever a crash or someone else left at the temporary path goes first (unlink only: a
        // folder there stays and makes the create fail); O_EXCL | O_NOFOLLOW then guarantee a
        // new file of our own, never a truncated link to another file.
        ::unlink(path.c_str());
        int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) fail(m_messages.createTemporary);
        FileSizeSignalIgnored const overLimitFailsTheWrite;
        std::size_t written = 0;
        while (written < contents.size()) {
            ssize_t const count = ::write(fd, contents.data() + written, contents.size() - written);
            if (count <= 0) closeAndFail(fd, m_messages.writeTemporary);
            written += static_cast<std::size_t>(count);
        }
        if (::fsync(fd) != 0) closeAndFail(fd, m_messages.flushTemporary);
        ::close(fd);
    }

    void rename(std::string const& from, std::string const& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) fail(m_messages.install);
    }

    void link(std::string const& from, std::string const& to) override {
        // No AT_SYMLINK_FOLLOW: a link at `from` gets the second name itself, as a rename would.
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) fail(m_messages.link);
    }

    void syncDirectory(std::string const& path) override {
        int const fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) fail(m_messages.flushDirectory);
        if (::fsync(fd) != 0) closeAndFail(fd, m_messages.flushDirectory);
        ::close(fd);
    }

    std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) override {
        createDirectories(parentPath(lockPath));
        // Never through a link planted at the lock path: it would make us create its target.
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && folderNotWritable(errno)) {
            // flock needs no write access, so an existing lock file is still honoured. Without
            // one nobody can hold the lock, and nobody can replace a file in this folder.
            fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) return std::make_unique<NativePresetFileLock>(-1);
        }
        if (fd < 0) fail(m_messages.lock);
        if (!lockExclusiveWithin(fd)) closeAndFail(fd, m_messages.lock);
        return std::make_unique<NativePresetFileLock>(fd);
    }

private:
    [[noreturn]] static void fail(std::string const& message) { throw std::runtime_error(message); }
    // A path as a message quotes it: a HOME whose bytes are not UTF-8 shows them as U+FFFD, so the
    // reply that carries the message can be sent.
    static std::string namedPath(std::string const& path) { return replaceInvalidUtf8(path); }
    std::string openFailure(std::string const& path) const {
        return m_messages.open + (m_messages.openNamesPath ? namedPath(path) : std::string());
    }
    [[noreturn]] static void closeAndFail(int fd, std::string const& message) {
        ::close(fd);
        fail(message);
    }

    NativeFileMessages const& m_messages;
};

}  // namespace

std::shared_ptr<PresetFileSystem> makeNativePresetFileSystem() {
    return std::make_shared<NativePresetFileSystem>(presetMessages());
}

std::shared_ptr<PresetFileSystem> makeNativeUserSettingsFileSystem() {
    return std::make_shared<NativePresetFileSystem>(userSettingsMessages());
}

}  // namespace tonquill::host
