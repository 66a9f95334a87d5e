// The three user settings the document engine needs, built from validated settings; used by the
// host external, the document session and the performance renderer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

struct UserSettingsSection {
    std::string spellingPreference;  // "fifths" | "flats" | "sharps" (not checked here)
    bool simplifyAccidentals = true;
    bool midiTriggersUseRhythm = true;

    bool operator==(UserSettingsSection const&) const = default;
};

// Copies the three members out of a settings object; throws
// "DocumentSession requires validated user settings" unless all three are present with the
// right JSON types (a string and two booleans).
UserSettingsSection userSettingsFromJson(nlohmann::json const& settings);
nlohmann::json userSettingsToJson(UserSettingsSection const& section);

}  // namespace tonquill
