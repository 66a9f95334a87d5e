// Finding the bundle the object was loaded from and starting the corpora from its resource
// folder. Called by the host object's constructor.
#pragma once

#include <string>

#include "tonquill/platform/host_services.hpp"

namespace tonquill::host {

// The bundle folder in a code file path: everything up to and including the first ".mxo" that
// is followed by a slash; the empty text when there is none.
//
//   bundlePath("/a/tonquill.mxo/Contents/MacOS/tonquill") == "/a/tonquill.mxo"
std::string bundlePath(std::string const& codeFilePath);
// bundlePath of the host's code file path.
std::string bundlePath(HostServices& host);

// The bundle's "/Contents/Resources" folder, or the empty text.
std::string bundleResourcesDirectory(HostServices& host);

// Hands the resource folder to the process-wide once-only corpus loader. Throws nothing; the
// loader's status is dropped (requests that need a corpus answer with their own errors).
void initializeCorpusFromBundle(HostServices& host) noexcept;

}  // namespace tonquill::host
