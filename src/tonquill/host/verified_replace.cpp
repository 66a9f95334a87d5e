/*
 * Replaces a stored file with new bytes, reads the result back for a caller's check, and puts the
 * old content back when anything after the rename fails. replaceFileVerified writes a ".tmp"
 * sibling and renames it over the path. After the rename it uses one of two rollbacks:
 * restorePrevious rewrites old bytes held in memory through a ".rollback.tmp" file, and
 * restoreKept renames a kept copy back. Failures before the rename only clean up and are rethrown
 * unchanged; after it, the original failure is rethrown unless the rollback throws its own
 * message.
 */
#include "tonquill/host/verified_replace.hpp"

#include <exception>
#include <stdexcept>

namespace tonquill::host {

namespace {

void restorePrevious(PresetFileSystem& files, std::string const& path, std::string const& previous,
                     VerifiedReplaceMessages const& messages) {
    // Writing a side file and renaming it means the path never holds a half-written restoration.
    std::string const rollbackPath = path + ".rollback.tmp";
    try {
        files.writeTemporary(rollbackPath, previous);
        files.rename(rollbackPath, path);
        files.syncDirectory(folderOf(path));
        // This throw happens inside the try, so the catch below removes the rollback file and
        // reports rollbackFailed for a mismatch too.
        if (messages.rollbackMismatch && files.read(path) != previous) {
            throw std::runtime_error(*messages.rollbackMismatch);
        }
    } catch (std::exception const&) {
        files.remove(rollbackPath);
        throw std::runtime_error(messages.rollbackFailed);
    }
}

void restoreKept(PresetFileSystem& files, std::string const& path, KeptOldFile const& kept,
                 VerifiedReplaceMessages const& messages) {
    try {
        // The kept copy goes back by rename alone; it is not read back even when rollbackMismatch
        // is set.
        files.rename(kept.path, path);
        files.syncDirectory(folderOf(path));
    } catch (std::exception const&) {
        throw std::runtime_error(messages.rollbackFailed);
    }
}

}  // namespace

void replaceFileVerified(PresetFileSystem& files, std::string const& path, std::string const& text,
                         std::function<void(std::string const&)> const& verify,
                         VerifiedReplaceMessages const& messages, KeptOldFile const* kept) {
    std::string const temporaryPath = path + ".tmp";
    bool const existed = files.isRegularFile(path);
    // With kept, the old bytes wait at kept->path rather than in memory, so they are not read
    // here; a missing file leaves previous empty.
    std::string const previous = existed && !kept ? files.read(path) : std::string();

    try {
        files.createDirectories(parentPath(path));
        files.writeTemporary(temporaryPath, text);
        // Runs after the new bytes are flushed and before the rename, so at each instant the old
        // bytes exist at path or at kept->path.
        if (kept) kept->keep();
        files.rename(temporaryPath, path);
    } catch (...) {
        files.remove(temporaryPath);
        if (kept) files.remove(kept->path);  // the old file is still in place
        throw;
    }

    try {
        files.syncDirectory(folderOf(path));
        verify(files.read(path));
    } catch (std::exception const&) {
        // Saved before the rollback, whose own throws must replace it only when the restoration
        // fails.
        std::exception_ptr const failure = std::current_exception();
        files.remove(temporaryPath);
        if (kept) {
            restoreKept(files, path, *kept, messages);
        } else if (existed) {
            restorePrevious(files, path, previous, messages);
        } else {
            files.remove(path);
            // A new file that cannot be removed is reported instead of the verify failure.
            if (files.isRegularFile(path)) throw std::runtime_error(messages.newFileNotRemoved);
        }
        std::rethrow_exception(failure);
    }
}

}  // namespace tonquill::host
