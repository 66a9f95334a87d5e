/*
 * Lays out a bundle folder under root and copies the regular files of resourcesSource, not its
 * subfolders, into Resources, overwriting any of the same name. It returns the path of an empty
 * code file; an empty source or one that is not a folder leaves Resources empty.
 */
#include <filesystem>
#include <fstream>

#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill::host {

std::string makeStandInBundle(std::string const& root, std::string const& resourcesSource) {
    namespace fs = std::filesystem;
    fs::path const contents = fs::path(root) / "tonquill.mxo" / "Contents";
    fs::create_directories(contents / "MacOS");
    fs::create_directories(contents / "Resources");
    if (!resourcesSource.empty() && fs::is_directory(resourcesSource)) {
        for (auto const& entry : fs::directory_iterator(resourcesSource)) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), contents / "Resources" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
    }
    fs::path const code = contents / "MacOS" / "tonquill";
    // Building and dropping the stream creates the file empty, or truncates one that exists.
    std::ofstream{code};
    return code.string();
}

}  // namespace tonquill::host
