// The settings a load makes of a file's value: earlier versions' keys converted, a free gesture
// keyswitch octave chosen when the file has none, defaults filled, all validated. Called by the
// settings store's load and by the salvage of a partly bad file.
#pragma once

#include <nlohmann/json.hpp>

namespace tonquill::host {

// Converts the keys of earlier versions in place ("previewShortcuts" dropped, "showIntervals"
// turned into "chordBlockSubsection") and chooses the keyswitch octave when it is missing; true
// when anything changed. Throws on a "showIntervals" it cannot convert or a conflict with no free
// octave.
bool migrateLegacyUserSettingKeys(nlohmann::json& source);

// migrateLegacyUserSettingKeys then validateUserSettings with defaults filled; `changed` is set
// when the result differs from the source. Throws what validation throws.
nlohmann::json userSettingsFromSource(nlohmann::json source, bool& changed);

}  // namespace tonquill::host
