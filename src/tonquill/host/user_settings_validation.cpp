/*
 * Checks settings values against the compiled contract. validateUserSetting looks up a key's entry
 * and dispatches on its "type" to a check for that type. validateUserSettings runs it over a whole
 * object and rebuilds the result in the contract's key set, filling defaults when asked. It then
 * applies the one rule that spans keys: the gesture keyswitch notes may overlap neither the
 * trigger notes nor a learned note mapping. parseOctaveSetting turns octave strings into note
 * numbers and is shared by the conflict test and findFreeKeyswitchOctave. Failures throw
 * WholeTextError through fail, while midiMappingFault and isValidRandomizeMember return a verdict
 * so that the salvage can test single parts.
 */
#include "tonquill/host/user_settings_validation.hpp"

#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "tonquill/document/contract_check.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/json_shape.hpp"
#include "tonquill/host/store_error.hpp"
#include "tonquill/host/user_settings_contract.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 5> kMidiMappingCommands = {"nav_prev", "nav_next", "tab_prev", "tab_next",
                                                                  "regenerate_progression"};
// The search tries the default "6" first, then 5, 7, 4, 8 and 3 around it, then 2 down to -2, so
// the first free octave found is the one nearest the default. Each entry also parses within
// parseOctaveSetting's -2..8 range.
constexpr std::array<char const*, 11> kKeyswitchSearchOrder = {"6", "5", "7", "4", "8", "3",
                                                               "2", "1", "0", "-1", "-2"};
// These are the widths of the two note ranges that hasKeyswitchConflict compares, counted from
// each octave's base note.
constexpr std::int32_t kTriggerNoteCount = 17;
constexpr std::int32_t kKeyswitchNoteCount = 8;

// Messages quote keys from a file or a request, which may hold a NUL byte: they are thrown whole.
[[noreturn]] void fail(std::string const& message) { throw WholeTextError(message); }

bool isOneOf(std::string_view text, auto const& list) {
    for (auto const& entry : list) {
        if (text == entry) return true;
    }
    return false;
}

// The full value of a stored integer within the 32-bit range. Larger values are refused
// here rather than narrowed, so 2^32 + 60 never reads as 60.
std::optional<std::int64_t> int32Value(json const& value) {
    return detail::jsonIntegerWithin(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
}

// A number must be finite and within the entry's inclusive minimum and maximum.
void validateNumber(std::string const& key, json const& value, json const& entry) {
    if (!value.is_number()) fail(key + " must be numeric");
    double const number = value.get<double>();
    if (!std::isfinite(number)) fail("Invalid value for " + key);
    // With "integer" set, the JSON text 100 passes but 100.0 and 100.5 fail, because both parse as
    // floating values.
    if (entry.value("integer", false) && !value.is_number_integer()) fail("Invalid value for " + key);
    // Doubles hold every bound exactly; an unsigned 64-bit value far out of range still
    // compares as far out of range.
    if (number < entry.at("minimum").get<double>() || number > entry.at("maximum").get<double>()) {
        fail("Invalid value for " + key);
    }
}

// Notes and controller numbers are tracked in separate sets, so a note and a cc on the same number
// do not clash, but two commands on the same note do.
void validateMidiMappings(json const& value) {
    if (!value.is_object()) fail("midiMappings must be an object");
    checkUserSettingSize("midiMappings", value);
    std::bitset<128> usedNotes;
    std::bitset<128> usedControllers;
    for (auto const& [command, mapping] : value.items()) {
        if (auto const fault = midiMappingFault(command, mapping)) fail(*fault);
        // The cast cannot go out of the bitset's range, because midiMappingFault has already
        // confined the value to 0..127.
        auto const note = static_cast<std::size_t>(mapping.at("value").get<std::int64_t>());
        auto& used = mapping.at("type") == "note" ? usedNotes : usedControllers;
        if (used.test(note)) fail("Conflicting MIDI mappings");
        used.set(note);
    }
}

constexpr std::array<std::string_view, 4> kGestureRandomizeFlags = {"order", "velocity", "keepFirst", "keepLast"};
constexpr std::array<std::string_view, 3> kPatternRandomizeFlags = {"randomizeEvents", "perLane",
                                                                    "randomizeVelocities"};

// "scope" is the only non-boolean member, and it takes "slot" or "all". Any name outside the known
// set is invalid.
bool isValidGestureRandomizeMember(std::string_view member, json const& value) {
    if (member == "scope") return value == "slot" || value == "all";
    return isOneOf(member, kGestureRandomizeFlags) && value.is_boolean();
}

bool isValidPatternRandomizeMember(std::string_view member, json const& value) {
    if (isOneOf(member, kPatternRandomizeFlags)) return value.is_boolean();
    auto const number = int32Value(value);
    // An int32 that is not 4, 8 or 16 fails, and so does a value that is not an integer or lies
    // outside the 32-bit range.
    if (member == "resolution") return number && (*number == 4 || *number == 8 || *number == 16);
    if (member == "velocityMinimum" || member == "velocityMaximum") return number && *number >= 1 && *number <= 100;
    return false;
}

bool isValidGestureRandomize(json const& value) {
    if (!jsonHasExactKeys(value, {"scope", "order", "velocity", "keepFirst", "keepLast"})) return false;
    for (auto const& [member, entry] : value.items()) {
        if (!isValidGestureRandomizeMember(member, entry)) return false;
    }
    return true;
}

bool isValidPatternRandomize(json const& value) {
    if (!jsonHasExactKeys(value, {"randomizeEvents", "perLane", "randomizeVelocities", "resolution",
                                  "velocityMinimum", "velocityMaximum"})) {
        return false;
    }
    for (auto const& [member, entry] : value.items()) {
        if (!isValidPatternRandomizeMember(member, entry)) return false;
    }
    // Both dereferences hold because every member has already passed its own check, which requires
    // an integer for these two. A minimum of 60 with a maximum of 50 is refused.
    return *int32Value(value.at("velocityMinimum")) <= *int32Value(value.at("velocityMaximum"));
}

// Null is the default and means no stored geometry.
void validateWindowGeometry(std::string const& key, json const& value, json const& entry) {
    if (value.is_null()) return;
    if (!jsonHasExactKeys(value, {"widthScale", "heightScale"}) || !value.at("widthScale").is_number() ||
        !value.at("heightScale").is_number()) {
        fail(key + " must be null or contain exactly widthScale and heightScale");
    }
    double const width = value.at("widthScale").get<double>();
    double const height = value.at("heightScale").get<double>();
    double const minimum = entry.at("minimumScale").get<double>();
    // The width may reach maximumWidthScale (32767), while the height stops at maximumScale (2.5),
    // and the width may never be smaller than the height. For example, {widthScale 2, heightScale
    // 2.5} fails.
    bool const valid = std::isfinite(width) && std::isfinite(height) && width >= minimum &&
                       width <= entry.at("maximumWidthScale").get<double>() && height >= minimum &&
                       height <= entry.at("maximumScale").get<double>() && width >= height;
    if (!valid) fail("Invalid external window geometry for " + key);
}

}  // namespace

// The checks run in order and the first fault found is returned. The command is echoed through
// echoedInput because it comes from a file or a request.
std::optional<std::string> midiMappingFault(std::string const& command, json const& mapping) {
    if (!isOneOf(command, kMidiMappingCommands)) return "Unknown MIDI mapping command: " + echoedInput(command);
    if (!jsonHasExactKeys(mapping, {"type", "value"})) return "MIDI mapping must contain exactly type and value";
    auto const& type = mapping.at("type");
    auto const& number = mapping.at("value");
    if (!(type == "note" || type == "cc") || !number.is_number_integer()) {
        return "MIDI mapping has invalid type or value";
    }
    // The value is already an integer here, so only the range is left: -1 and 128 fail.
    if (!detail::jsonIntegerWithin(number, 0, 127)) return "MIDI mapping value must be 0..127";
    return std::nullopt;
}

// Any key other than the two randomize settings yields false.
bool isValidRandomizeMember(std::string const& key, std::string const& member, json const& value) {
    if (key == "gestureRandomize") return isValidGestureRandomizeMember(member, value);
    if (key == "patternRandomize") return isValidPatternRandomizeMember(member, value);
    return false;
}

// This is the only size limit. It is kept apart from full validation so that the salvage can check
// it before looking at the mappings one by one.
void checkUserSettingSize(std::string const& key, json const& value) {
    if (key == "midiMappings" && value.is_object() && value.size() > kMaxMidiMappingEntries) {
        fail("midiMappings holds more than " + std::to_string(kMaxMidiMappingEntries) + " entries");
    }
}

void validateUserSetting(std::string const& key, json const& value) {
    auto const& contract = userSettingsContract();
    auto const found = contract.find(key);
    if (found == contract.end()) fail("Unknown user setting key: " + echoedInput(key));
    json const& entry = *found;
    std::string const& type = entry.at("type").get_ref<std::string const&>();

    if (type == "enum") {
        // An allowed value matches only by JSON equality, so a string never matches a number.
        for (auto const& allowed : entry.at("values")) {
            if (allowed == value) return;
        }
        fail("Invalid value for " + key);
    } else if (type == "boolean") {
        if (!value.is_boolean()) fail(key + " must be boolean");
    } else if (type == "string") {
        if (!value.is_string()) fail(key + " must be a string");
        auto const length = value.get_ref<std::string const&>().size();
        // The length is measured in bytes, so an empty defaultBootProgression fails its minLength
        // of 1.
        if (length < entry.at("minLength").get<std::size_t>() || length > entry.at("maxLength").get<std::size_t>()) {
            fail("Invalid length for " + key);
        }
    } else if (type == "number") {
        validateNumber(key, value, entry);
    } else if (type == "midiMappings") {
        validateMidiMappings(value);
    } else if (type == "gestureRandomize") {
        if (!isValidGestureRandomize(value)) fail("Invalid gesture randomize setting for " + key);
    } else if (type == "patternRandomize") {
        if (!isValidPatternRandomize(value)) fail("Invalid pattern randomize setting for " + key);
    } else if (type == "externalWindowGeometry") {
        validateWindowGeometry(key, value, entry);
    } else {
        fail("Unsupported user setting contract type: " + type);
    }
}

json validateUserSettings(json const& settings, bool fillMissing) {
    if (!settings.is_object()) fail("User settings must be a JSON object");
    auto const& contract = userSettingsContract();
    for (auto const& member : settings.items()) {
        // Unknown keys are refused before any value is checked. An object with both an unknown key
        // and a bad value therefore reports the unknown key.
        if (!contract.contains(member.key())) fail("Unknown user setting key: " + echoedInput(member.key()));
    }
    json result = json::object();
    // The loop walks the defaults rather than the input, so the result holds exactly the
    // contract's keys. Without fillMissing, the first absent key throws.
    for (auto const& [key, defaultValue] : userSettingsDefaults().items()) {
        auto const found = settings.find(key);
        if (found != settings.end()) {
            validateUserSetting(key, *found);
            result[key] = *found;
        } else if (fillMissing) {
            result[key] = defaultValue;
        } else {
            fail("User settings missing required key: " + key);
        }
    }
    // The cross-key test runs last, after every value has passed its own check, and at() is safe
    // here because result holds every contract key.
    if (hasKeyswitchConflict(result, result.at("gestureKeyswitchOctave"))) {
        fail("Gesture keyswitch range conflicts with the trigger range or a learned note command");
    }
    return result;
}

std::int32_t parseOctaveSetting(json const& value, std::string const& settingName) {
    if (!value.is_string()) fail(settingName + " must be an octave string");
    auto const& text = value.get_ref<std::string const&>();
    int octave = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), octave);
    // from_chars accepts no leading "+" or whitespace, and the end check rejects trailing text, so
    // "6x" and " 6" fail and the octave is limited to -2..8.
    if (error != std::errc() || end != text.data() + text.size() || octave < -2 || octave > 8) {
        fail(settingName + " is invalid");
    }
    // The result runs from 0 at "-2" to 120 at "8". For example, "6" gives 96.
    return 12 * octave + 24;
}

bool hasKeyswitchConflict(json const& settings, json const& keyswitchOctave) {
    std::int32_t const keyswitch = parseOctaveSetting(keyswitchOctave, "gestureKeyswitchOctave");
    std::int32_t const trigger = parseOctaveSetting(settings.at("previewOctave"), "previewOctave");
    std::int32_t const keyswitchLast = keyswitch + kKeyswitchNoteCount - 1;
    // This tests whether the two inclusive ranges overlap. With previewOctave "0", the triggers
    // are 24..40. Keyswitch "1" gives 36..43, which overlaps because 36 <= 40 and 43 >= 24, while
    // "2" gives 48..55, which is free.
    if (keyswitch <= trigger + kTriggerNoteCount - 1 && keyswitchLast >= trigger) return true;
    auto const mappings = settings.find("midiMappings");
    if (mappings == settings.end() || !mappings->is_object()) return false;
    for (auto const& mapping : *mappings) {
        // Mappings that are not objects, are not of type "note", or lack a value are skipped, so
        // cc mappings never conflict with the keyswitch range.
        if (!mapping.is_object() || mapping.value("type", json()) != "note") continue;
        auto const found = mapping.find("value");
        if (found == mapping.end()) continue;
        if (detail::jsonIntegerWithin(*found, keyswitch, keyswitchLast)) return true;
    }
    return false;
}

// The first octave in kKeyswitchSearchOrder with no conflict wins. When all eleven conflict, this
// throws, and fail never returns, so no return is needed after the loop.
std::string findFreeKeyswitchOctave(json const& settings) {
    for (char const* octave : kKeyswitchSearchOrder) {
        if (!hasKeyswitchConflict(settings, json(octave))) return octave;
    }
    fail("No non-conflicting Gesture keyswitch octave is available");
}

}  // namespace tonquill::host
