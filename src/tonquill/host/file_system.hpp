// The file-system and lock port of the host storage, and the path helper both stores share.
// The preset libraries and the user-settings store call it; tests plug in scripted ports.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace tonquill::host {

// How long taking a store's lock waits for another holder (another device instance or process)
// before it fails; the main thread must not hang behind a stuck holder.
inline constexpr std::chrono::milliseconds kStoreLockWaitLimit{3000};
// While the one waiting thread of a lock is abandoned, a later request waits only this long for
// it: long enough for a helper just handed a released lock to finish, short beside a stuck holder.
inline constexpr std::chrono::milliseconds kStoreLockReleaseGrace{100};

// A held exclusive lock; destroying it releases the lock.
class PresetFileLock {
public:
    virtual ~PresetFileLock() = default;
};

// Every disk step of the storage. Failures throw std::runtime_error with the port's messages.
class PresetFileSystem {
public:
    virtual ~PresetFileSystem() = default;

    virtual bool isRegularFile(std::string const& path) = 0;
    // Makes the folder and its missing ancestors (mode 0700); an empty path does nothing.
    virtual void createDirectories(std::string const& path) = 0;
    // Unlinks the path; a missing file is no error.
    virtual void remove(std::string const& path) = 0;
    virtual std::string read(std::string const& path) = 0;
    // Writes and flushes a fresh temporary file, created exclusively: whatever is planted at
    // the path (a stale file, a symbolic or hard link) is unlinked first and never written through.
    virtual void writeTemporary(std::string const& path, std::string const& contents) = 0;
    // Replaces `to` by `from` in one step.
    virtual void rename(std::string const& from, std::string const& to) = 0;
    // Takes the exclusive lock on the lock file, waiting at most kStoreLockWaitLimit; creates the
    // file and its folder. In a folder nobody may write, a missing lock file is not created and
    // the lock is held without one (nothing can replace a file there).
    virtual std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) = 0;

    // The two below came later than the rest and have defaults, so a port written without them
    // (a scripted test port, say) still builds and works.

    // Gives the file `from` the second name `to` (a hard link; a symbolic link at `from` is linked
    // itself, not followed). Fails when `to` exists or the file system has no hard links. By
    // default it always fails, as without hard links: the settings store then keeps a flushed copy.
    virtual void link(std::string const& from, std::string const& to);
    // Flushes a folder's entries, so a rename inside it survives a power cut. By default nothing.
    virtual void syncDirectory(std::string const& path);
};

// The text before the last '/' or '\', the separator excluded; empty without a separator.
std::string parentPath(std::string const& path);

// The folder whose entries a rename of `path` changes: parentPath, else "/" or ".".
std::string folderOf(std::string const& path);

}  // namespace tonquill::host
