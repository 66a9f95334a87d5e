// The clip sync section of the project document and its JSON codec; used by the document
// reader, writer, the initial document and the session's clip sync command.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

struct ClipSyncSection {
    std::string mode = "off";  // "off" | "bound" | "detached" (not checked here)

    bool operator==(ClipSyncSection const&) const = default;
};

// null, {} and [] give the default section; otherwise "mode" is a required text.
std::shared_ptr<ClipSyncSection const> clipSyncSectionFromJson(nlohmann::json const& value);
nlohmann::json clipSyncSectionToJson(ClipSyncSection const& section);

// A new default section {"off"} on every call.
std::shared_ptr<ClipSyncSection const> makeDefaultClipSyncSection();

}  // namespace tonquill
