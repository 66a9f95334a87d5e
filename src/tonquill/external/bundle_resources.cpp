/*
 * Derives the bundle folder and its resource folder from the host's code file path, and hands that
 * folder to the corpus loader.
 */
#include "tonquill/external/bundle_resources.hpp"

#include "tonquill/generation/corpus/init.hpp"

namespace tonquill::host {

std::string bundlePath(std::string const& codeFilePath) {
    auto const at = codeFilePath.find(".mxo/");
    if (at == std::string::npos) return {};
    // at + 4 keeps ".mxo" but drops the slash; a path that ends in ".mxo" with no slash after it
    // gives the empty text.
    return codeFilePath.substr(0, at + 4);
}

std::string bundlePath(HostServices& host) { return bundlePath(host.codeFilePath()); }

std::string bundleResourcesDirectory(HostServices& host) {
    std::string path = bundlePath(host);
    if (path.empty()) return path;
    return path + "/Contents/Resources";
}

void initializeCorpusFromBundle(HostServices& host) noexcept {
    try {
        (void)initializeCorpusDataFromResourceDirOnce(bundleResourcesDirectory(host));
    } catch (...) {
        // Start-up never fails on the corpora.
    }
}

}  // namespace tonquill::host
