/*
 * Converts between the settings JSON and UserSettingsSection. Reading first checks that all three
 * members exist with the right JSON type and only then copies them; writing emits exactly those
 * three members.
 */
#include "tonquill/document/user_settings_section.hpp"

#include <stdexcept>

namespace tonquill {

using nlohmann::json;

namespace {

// find looks the key up without the const operator[], which requires the key to exist.
bool hasMember(json const& object, char const* key, json::value_t type) {
    auto const it = object.find(key);
    return it != object.end() && it->type() == type;
}

}  // namespace

UserSettingsSection userSettingsFromJson(json const& settings) {
    if (!settings.is_object() || !hasMember(settings, "spellingPreference", json::value_t::string) ||
        !hasMember(settings, "simplifyAccidentals", json::value_t::boolean) ||
        !hasMember(settings, "midiTriggersUseRhythm", json::value_t::boolean)) {
        throw std::runtime_error("DocumentSession requires validated user settings");
    }
    UserSettingsSection section;
    // The const operator[] is reached only after the check above has found every key.
    section.spellingPreference = settings["spellingPreference"].get<std::string>();
    section.simplifyAccidentals = settings["simplifyAccidentals"].get<bool>();
    section.midiTriggersUseRhythm = settings["midiTriggersUseRhythm"].get<bool>();
    return section;
}

json userSettingsToJson(UserSettingsSection const& section) {
    return json{{"spellingPreference", section.spellingPreference},
                {"simplifyAccidentals", section.simplifyAccidentals},
                {"midiTriggersUseRhythm", section.midiTriggersUseRhythm}};
}

}  // namespace tonquill
