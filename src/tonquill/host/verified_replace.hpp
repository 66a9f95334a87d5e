// Atomic replacement of a stored file with read-back and rollback, shared by the user-settings
// store and the preset library engine; both call it under the file's lock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tonquill/host/file_system.hpp"

namespace tonquill::host {

struct VerifiedReplaceMessages {
    std::string rollbackFailed;     // the new file stays and the old one could not be restored
    std::string newFileNotRemoved;  // there was no old file and the new one could not be removed
    // When set, the restored file is read back and must equal the old bytes, else this message.
    std::optional<std::string> rollbackMismatch;
};

// For a replace that keeps the old file under another name (a file no load can read): `keep`
// puts it at `path`, a hard link or a flushed copy, and flushes the folder.
struct KeptOldFile {
    std::string path;
    std::function<void()> keep;
};

// Writes `text` to path + ".tmp", flushes it and renames it over `path`, flushes the folder,
// then hands the bytes read back to `verify`, which throws when they are not what was meant.
// A failure before the rename leaves the old file untouched and is rethrown. A failure after
// it restores the old bytes through path + ".rollback.tmp" (or removes a file that did not
// exist before) and is rethrown, unless that restoration fails too: then one of the messages
// above is thrown instead.
// With `kept`, the old file is not read: `keep` runs between the flushed temporary file and the
// rename, so there is never an instant without the file nor without the old bytes. A failure
// before the rename removes what `keep` made; one after it restores the old file by renaming
// the kept one back (rollbackFailed when that fails, the old bytes then staying kept).
void replaceFileVerified(PresetFileSystem& files, std::string const& path, std::string const& text,
                         std::function<void(std::string const&)> const& verify,
                         VerifiedReplaceMessages const& messages, KeptOldFile const* kept = nullptr);

}  // namespace tonquill::host
