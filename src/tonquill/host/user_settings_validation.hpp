// Validation of user settings against the settings contract, and the rule that keeps the
// gesture keyswitch notes clear of the trigger notes and learned note commands. Used by the
// settings store; every failure is a std::runtime_error naming the first broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill::host {

// Throws on the first contract rule `value` breaks for `key` ("Invalid value for theme", ...).
void validateUserSetting(std::string const& key, nlohmann::json const& value);

// Entries a "midiMappings" object may hold: five commands can be mapped, so the bound is far
// above any real controller setup and only stops hostile sizes before any heavy work.
inline constexpr std::size_t kMaxMidiMappingEntries = 64;

// The cheap size checks of a value, done before it is copied or stored: throws "midiMappings
// holds more than 64 entries" for a larger "midiMappings" object; nothing for other keys.
void checkUserSettingSize(std::string const& key, nlohmann::json const& value);

// Why the one mapping `mapping` of `command` in a "midiMappings" object is invalid on its own
// (validateUserSetting's message: an unknown command, another shape, a type other than "note"
// or "cc", a value outside 0..127); nothing when it is valid. Clashes between mappings are the
// whole object's rule.
std::optional<std::string> midiMappingFault(std::string const& command, nlohmann::json const& mapping);

// True when `member` of a "gestureRandomize" or "patternRandomize" value (`key`) is one of its
// members and holds a value valid on its own; the rule across members (velocityMinimum at most
// velocityMaximum) is the whole value's.
bool isValidRandomizeMember(std::string const& key, std::string const& member, nlohmann::json const& value);

// The validated settings: every contract key, no other. Missing keys take their default when
// fillMissing is set and fail otherwise; unknown keys fail before any value is looked at.
nlohmann::json validateUserSettings(nlohmann::json const& settings, bool fillMissing);

// The base MIDI note (12 * n + 24) of an octave text "-2" to "8".
std::int32_t parseOctaveSetting(nlohmann::json const& value, std::string const& settingName);

// True when the keyswitch octave's 8 notes overlap the 17 trigger notes of the settings'
// "previewOctave" or a learned "note" mapping.
bool hasKeyswitchConflict(nlohmann::json const& settings, nlohmann::json const& keyswitchOctave);

// The first octave of the search order ("6", "5", "7", "4", ...) without a conflict; throws
// "No non-conflicting Gesture keyswitch octave is available" when none is free.
std::string findFreeKeyswitchOctave(nlohmann::json const& settings);

}  // namespace tonquill::host
