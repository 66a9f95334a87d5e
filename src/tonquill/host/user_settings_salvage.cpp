#include "tonquill/host/user_settings_salvage.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "tonquill/host/user_settings_migration.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

// The complete settings of the kept entries as a load makes them, or nullopt when they do not
// validate together.
std::optional<json> settingsOf(json const& kept) {
    try {
        bool changed = false;
        return userSettingsFromSource(kept, changed);
    } catch (std::exception const&) {
        return std::nullopt;
    }
}

}  // namespace

SalvagedUserSettings salvageUserSettingsObject(json const& source) {
    SalvagedUserSettings salvaged;
    json entries = source;
    entries.erase("previewShortcuts");  // dropped by every load, so not reported
    if (auto const legacy = entries.find("showIntervals"); legacy != entries.end()) {
        if (legacy->is_boolean() && !entries.contains("chordBlockSubsection")) {
            entries["chordBlockSubsection"] = legacy->get<bool>() ? "intervals" : "noteNames";
        } else {
            salvaged.droppedKeys.push_back("showIntervals");
        }
        entries.erase("showIntervals");
    }

    json kept = json::object();
    for (auto const& [key, value] : entries.items()) {
        try {
            checkUserSettingSize(key, value);
            validateUserSetting(key, value);
            kept[key] = value;
        } catch (std::exception const&) {
            salvaged.droppedKeys.push_back(key);
        }
    }

    std::optional<json> settings = settingsOf(kept);
    for (char const* yielding : {"gestureKeyswitchOctave", "midiMappings", "previewOctave"}) {
        if (settings) break;
        if (kept.erase(yielding) != 0) salvaged.droppedKeys.push_back(yielding);
        settings = settingsOf(kept);
    }
    if (!settings) {  // the defaults alone always validate
        for (auto const& [key, value] : kept.items()) salvaged.droppedKeys.push_back(key);
        settings = settingsOf(json::object());
    }
    salvaged.settings = std::move(*settings);
    std::sort(salvaged.droppedKeys.begin(), salvaged.droppedKeys.end());
    return salvaged;
}

}  // namespace tonquill::host
