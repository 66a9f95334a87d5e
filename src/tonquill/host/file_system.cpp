/*
 * Gives the storage port its default hard-link and folder-flush steps, and the two path helpers
 * that find the folder a file sits in.
 */
#include "tonquill/host/file_system.hpp"

#include <stdexcept>

namespace tonquill::host {

void PresetFileSystem::link(std::string const&, std::string const&) {
    throw std::runtime_error("File system has no hard links");
}

void PresetFileSystem::syncDirectory(std::string const&) {}

std::string parentPath(std::string const& path) {
    auto const separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {};
    return path.substr(0, separator);
}

// For example, "a/b.json" gives "a". "/x" has an empty parent and starts with a separator, so it
// gives "/". "x" has no separator, so it gives ".".
std::string folderOf(std::string const& path) {
    std::string const parent = parentPath(path);
    if (!parent.empty()) return parent;
    bool const rooted = !path.empty() && (path.front() == '/' || path.front() == '\\');
    return rooted ? "/" : ".";
}

}  // namespace tonquill::host
