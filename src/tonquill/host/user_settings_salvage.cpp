#include "tonquill/host/user_settings_salvage.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "tonquill/host/user_settings_contract.hpp"
#include "tonquill/host/user_settings_migration.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

// The complete settings of the kept entries as a load makes them, or nullopt when they do not
// validate together. Kept values are validated, hence shallow, so the copy is cheap.
std::optional<json> settingsOf(json const& kept) {
    try {
        bool changed = false;
        return userSettingsFromSource(kept, changed);
    } catch (std::exception const&) {
        return std::nullopt;
    }
}

bool validatesAlone(std::string const& key, json const& value) {
    try {
        checkUserSettingSize(key, value);
        validateUserSetting(key, value);
        return true;
    } catch (std::exception const&) {
        return false;
    }
}

// Each valid mapping that does not clash with one kept before it, in key order. Only mappings
// valid on their own are copied.
json keptMidiMappings(json& mappings, std::vector<std::string>& dropped) {
    json kept = json::object();
    for (auto& [command, mapping] : mappings.items()) {
        if (!midiMappingFault(command, mapping)) {
            json trial = kept;
            trial[command] = std::move(mapping);
            if (validatesAlone("midiMappings", trial)) {
                kept = std::move(trial);
                continue;
            }
        }
        dropped.push_back("midiMappings." + command);
    }
    return kept;
}

// The entry's defaults overlaid with each of its members valid on its own, or nullopt when that
// whole does not validate. A member that was missing took its default, so it is named as well.
std::optional<json> keptRandomizeMembers(std::string const& key, json& members, std::vector<std::string>& dropped) {
    json kept = userSettingsDefaults().at(key);
    std::vector<std::string> droppedMembers;
    for (auto const& member : kept.items()) {
        if (!members.contains(member.key())) droppedMembers.push_back(key + "." + member.key());
    }
    for (auto& [member, value] : members.items()) {
        if (isValidRandomizeMember(key, member, value)) {
            kept[member] = std::move(value);
        } else {
            droppedMembers.push_back(key + "." + member);
        }
    }
    if (!validatesAlone(key, kept)) return std::nullopt;
    dropped.insert(dropped.end(), droppedMembers.begin(), droppedMembers.end());
    return kept;
}

// What of one entry is kept: the whole value when it validates, else what validates inside it,
// else nothing (the key is dropped).
std::optional<json> keptEntry(std::string const& key, json& value, std::vector<std::string>& dropped) {
    if (validatesAlone(key, value)) return std::move(value);
    if (!value.is_object()) return std::nullopt;
    if (key == "midiMappings" && value.size() <= kMaxMidiMappingEntries) return keptMidiMappings(value, dropped);
    if (key == "gestureRandomize" || key == "patternRandomize") return keptRandomizeMembers(key, value, dropped);
    return std::nullopt;
}

}  // namespace

SalvagedUserSettings salvageUserSettingsObject(json source) {
    SalvagedUserSettings salvaged;
    json entries = std::move(source);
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
    for (auto& [key, value] : entries.items()) {
        if (auto entry = keptEntry(key, value, salvaged.droppedKeys)) {
            kept[key] = std::move(*entry);
        } else {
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
