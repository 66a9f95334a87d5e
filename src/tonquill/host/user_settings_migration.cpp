/*
 * Turns a file's raw value into complete settings. It renames or drops keys from earlier versions,
 * picks a gesture keyswitch octave that conflicts with nothing when the file has none, and then
 * validates the whole with defaults filled. Anything that differs from the source is reported
 * through the caller's flag, so the store knows to rewrite the file.
 */
#include "tonquill/host/user_settings_migration.hpp"

#include <stdexcept>

#include "tonquill/host/user_settings_contract.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace tonquill::host {

using nlohmann::json;

bool migrateLegacyUserSettingKeys(json& source) {
    // The dropped key counts as a change, so the rewritten file no longer holds it.
    bool changed = source.erase("previewShortcuts") != 0;
    auto const showIntervals = source.find("showIntervals");
    if (showIntervals != source.end()) {
        if (source.contains("chordBlockSubsection")) {
            throw std::runtime_error("User settings contain both showIntervals and chordBlockSubsection");
        }
        if (!showIntervals->is_boolean()) throw std::runtime_error("Legacy user setting showIntervals must be boolean");
        source["chordBlockSubsection"] = showIntervals->get<bool>() ? "intervals" : "noteNames";
        source.erase("showIntervals");
        changed = true;
    }
    // A file that already has the key keeps its own value. Any conflict that value causes is
    // refused later by validateUserSettings and is not moved here.
    if (!source.contains("gestureKeyswitchOctave")) {
        // The conflict search needs previewOctave and midiMappings even when the file lacks them,
        // so it runs on the defaults overlaid with the file's known keys. Unknown keys are left
        // out here and refused later by validation.
        json probe = userSettingsDefaults();
        for (auto const& [key, value] : source.items()) {
            if (probe.contains(key)) probe[key] = value;
        }
        // These two values are checked first so that a bad value fails with its own message and
        // not inside the conflict search.
        validateUserSetting("previewOctave", probe.at("previewOctave"));
        validateUserSetting("midiMappings", probe.at("midiMappings"));
        source["gestureKeyswitchOctave"] = findFreeKeyswitchOctave(probe);
        changed = true;
    }
    return changed;
}

json userSettingsFromSource(json source, bool& changed) {
    if (source.is_object() && migrateLegacyUserSettingKeys(source)) changed = true;
    json validated = validateUserSettings(source, /*fillMissing=*/true);
    // This also flags a missing key that was filled with its default.
    if (validated != source) changed = true;
    return validated;
}

}  // namespace tonquill::host
