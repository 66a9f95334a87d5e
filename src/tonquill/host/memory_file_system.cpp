/*
 * An in-memory port that keeps each file's whole contents in one map keyed by path. Folder
 * creation, directory flushes and locks do nothing, and taking a lock never waits. Reads and
 * temporary writes enforce the same 2 MiB cap as the native port. Rename moves the bytes to the
 * target key, replacing any earlier value there.
 */
#include "tonquill/host/memory_file_system.hpp"

#include <stdexcept>

#include "tonquill/host/native_file_system.hpp"

namespace tonquill::host {

bool MemoryFileSystem::isRegularFile(std::string const& path) { return files.count(path) != 0; }

void MemoryFileSystem::createDirectories(std::string const&) {}

void MemoryFileSystem::remove(std::string const& path) { files.erase(path); }

std::string MemoryFileSystem::read(std::string const& path) {
    auto const found = files.find(path);
    if (found == files.end()) throw std::runtime_error("Could not open preset library");
    if (found->second.size() > kMaximumStoredFileSize) {
        throw std::runtime_error("Preset library exceeds the 2 MiB limit");
    }
    return found->second;
}

void MemoryFileSystem::writeTemporary(std::string const& path, std::string const& contents) {
    if (contents.size() > kMaximumStoredFileSize) throw std::runtime_error("Preset library exceeds the 2 MiB limit");
    // Overwrites whatever is stored at the path, just as the native port unlinks before creating.
    files[path] = contents;
}

void MemoryFileSystem::rename(std::string const& from, std::string const& to) {
    auto const found = files.find(from);
    if (found == files.end()) throw std::runtime_error("Could not install preset library");
    // The bytes are moved out before the erase so they survive it. When from equals to, the same
    // contents end up back under that one key.
    std::string contents = std::move(found->second);
    files.erase(found);
    files[to] = std::move(contents);
}

void MemoryFileSystem::link(std::string const& from, std::string const& to) {
    auto const found = files.find(from);
    // Fails when the source is missing or the target already exists, as a hard link would.
    if (found == files.end() || files.count(to) != 0) throw std::runtime_error("Could not link preset library");
    std::string contents = found->second;
    files[to] = std::move(contents);
}

void MemoryFileSystem::syncDirectory(std::string const&) {}

std::unique_ptr<PresetFileLock> MemoryFileSystem::lock(std::string const&) {
    // A bare base object: destroying it releases nothing, and no other caller is ever excluded.
    return std::make_unique<PresetFileLock>();
}

}  // namespace tonquill::host
