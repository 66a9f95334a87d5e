// Content revisions of stored presets: lowercase hex SHA-256 of the compact JSON of a small
// canonical object. Host storage's rhythm and gesture preset libraries stamp and check them.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// All four throw the JSON library's type error when a string in the hashed value is not
// valid UTF-8.

// Gesture presets: hash of {"name": name, "payload": payload}.
std::string presetRevision(std::string const& name, nlohmann::json const& payload);

// Rhythm presets: hash of {"events": events, "lengthSteps": lengthSteps, "name": name}.
std::string rhythmPresetRevision(std::string const& name, std::int32_t lengthSteps,
                                 nlohmann::json const& events);

// Oldest rhythm preset libraries: hash of the value itself.
std::string legacyRhythmPresetRevision(nlohmann::json const& value);

// Rhythm preset libraries before lengths: hash of {"events": events, "name": name}.
std::string legacyNamedRhythmPresetRevision(std::string const& name, nlohmann::json const& events);

}  // namespace tonquill
