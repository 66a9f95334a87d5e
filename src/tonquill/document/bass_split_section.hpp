// The bass split section of the project document (target and mode) and its JSON codec; used by
// the document reader, writer and the session's bass split command.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

struct BassSplitSection {
    std::string target = "off";   // stored as the user interface sends it
    std::string mode = "migrate"; // "duplicate" | "migrate" (not checked here)

    bool operator==(BassSplitSection const&) const = default;
};

// null, {} and [] give the default section; otherwise "target" and "mode" are required texts.
std::shared_ptr<BassSplitSection const> bassSplitSectionFromJson(nlohmann::json const& value);
nlohmann::json bassSplitSectionToJson(BassSplitSection const& section);

// A new default section {"off", "migrate"} on every call.
std::shared_ptr<BassSplitSection const> makeDefaultBassSplitSection();

}  // namespace tonquill
