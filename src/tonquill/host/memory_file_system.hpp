// An in-memory storage port: files in a map, folders implied, locks that never wait. The fuzz
// targets, benchmarks and tests run the stores over it without touching the disk.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "tonquill/host/file_system.hpp"

namespace tonquill::host {

class MemoryFileSystem final : public PresetFileSystem {
public:
    // Keeps the native port's 2 MiB limit on reads and writes.
    bool isRegularFile(std::string const& path) override;
    void createDirectories(std::string const& path) override;
    void remove(std::string const& path) override;
    std::string read(std::string const& path) override;
    void writeTemporary(std::string const& path, std::string const& contents) override;
    void rename(std::string const& from, std::string const& to) override;
    std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) override;
    // A copy: files here are only ever replaced whole, so a copy behaves as a second name.
    void link(std::string const& from, std::string const& to) override;
    void syncDirectory(std::string const& path) override;

    std::map<std::string, std::string> files;
};

}  // namespace tonquill::host
