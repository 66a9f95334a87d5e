#include "tonquill/host/file_system.hpp"

namespace tonquill::host {

std::string parentPath(std::string const& path) {
    auto const separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {};
    return path.substr(0, separator);
}

}  // namespace tonquill::host
