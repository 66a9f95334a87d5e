/*
 * Loads and writes the user settings JSON file under a lock file. Loading migrates legacy keys,
 * reads the legacy path when the main file is absent, fills defaults through validation, and
 * rewrites the file if anything changed. Writing one setting validates the key, the value and the
 * whole result before a verified replace. The public entry points turn exceptions into failure
 * results.
 */
#include "host/user_settings_store.hpp"

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "host/native_file_system.hpp"
#include "host/user_settings_contract.hpp"
#include "host/user_settings_validation.hpp"
#include "host/verified_replace.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

// Exceptions are enabled and comments are rejected, so malformed text throws and reaches the
// caller's catch.
json parseJson(std::string const& text) {
    return json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

VerifiedReplaceMessages const& installMessages() {
    static VerifiedReplaceMessages const messages{
        "User settings installation failed and rollback could not be completed",
        "User settings installation failed and new file could not be removed",
        std::nullopt,
    };
    return messages;
}

// Builds a result with ok left at its default, plus the message and the code.
UserSettingsResult failure(std::string message, char const* code) {
    UserSettingsResult result;
    result.message = std::move(message);
    result.code = code;
    return result;
}

// Converts the keys of earlier versions in place; true when anything changed.
bool migrateLegacyKeys(json& source) {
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
    if (!source.contains("gestureKeyswitchOctave")) {
        json probe = userSettingsDefaults();
        for (auto const& [key, value] : source.items()) {
            if (probe.contains(key)) probe[key] = value;
        }
        validateUserSetting("previewOctave", probe.at("previewOctave"));
        validateUserSetting("midiMappings", probe.at("midiMappings"));
        source["gestureKeyswitchOctave"] = findFreeKeyswitchOctave(probe);
        changed = true;
    }
    return changed;
}

// Runs entirely under the lock. The file is rewritten when the main file was absent, when
// migration changed keys, or when filling and validation changed the JSON; a missing legacy file
// starts from an empty object.
UserSettingsResult loadLocked(UserSettingsPaths const& paths, PresetFileSystem& files) {
    auto const held = files.lock(paths.path + ".lock");
    bool const present = files.isRegularFile(paths.path);
    bool changed = !present;
    json source = json::object();
    if (present) {
        source = parseJson(files.read(paths.path));
    } else if (!paths.legacyPath.empty() && files.isRegularFile(paths.legacyPath)) {
        source = parseJson(files.read(paths.legacyPath));
    }
    if (source.is_object() && migrateLegacyKeys(source)) changed = true;
    json const validated = validateUserSettings(source, /*fillMissing=*/true);
    if (validated != source) changed = true;
    if (changed) installUserSettings(paths.path, validated, files);

    UserSettingsResult result;
    result.ok = true;
    result.settingsJson = validated.dump();
    result.rewritten = changed;
    return result;
}

// Requires the main file to exist. The stored settings, the single value and the merged result are
// each validated, without filling defaults, before the install.
UserSettingsResult setLocked(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                             PresetFileSystem& files) {
    auto const held = files.lock(paths.path + ".lock");
    if (!files.isRegularFile(paths.path)) throw std::runtime_error("User settings must be loaded before writing");
    json stored = validateUserSettings(parseJson(files.read(paths.path)), /*fillMissing=*/false);
    json const value = parseJson(valueJson);
    validateUserSetting(key, value);
    stored[key] = value;
    json const next = validateUserSettings(stored, /*fillMissing=*/false);
    installUserSettings(paths.path, next, files);

    UserSettingsResult result;
    result.ok = true;
    result.settingsJson = next.dump();
    return result;
}

PresetFileSystem& nativeFiles() {
    // Stateless, so one instance serves every call.
    static auto const files = makeNativeUserSettingsFileSystem();
    return *files;
}

}  // namespace

// Throws when HOME is unset or empty. The first path is the current file and the second is the
// legacy one.
UserSettingsPaths userSettingsPaths() {
    char const* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is unavailable");
    std::string const folder = std::string(home) + "/Library/Application Support";
    return {folder + "/Tonquill.user_settings.json", folder + "/Tonquill/user_settings.json"};
}

UserSettingsResult loadUserSettings(UserSettingsPaths const& paths) { return loadUserSettings(paths, nativeFiles()); }

// Any exception becomes a failure with code user_settings_load_error.
UserSettingsResult loadUserSettings(UserSettingsPaths const& paths, PresetFileSystem& files) {
    try {
        return loadLocked(paths, files);
    } catch (std::exception const& error) {
        return failure(error.what(), "user_settings_load_error");
    }
}

UserSettingsResult setUserSetting(UserSettingsPaths const& paths, std::string const& key,
                                  std::string const& valueJson) {
    return setUserSetting(paths, key, valueJson, nativeFiles());
}

UserSettingsResult setUserSetting(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                                  PresetFileSystem& files) {
    try {
        return setLocked(paths, key, valueJson, files);
    } catch (std::exception const& error) {
        return failure(error.what(), "user_settings_error");
    }
}

// After writing, the bytes are read back and must validate to the same JSON as settings; a
// mismatch throws inside replaceFileVerified, which uses the messages above.
void installUserSettings(std::string const& path, json const& settings, PresetFileSystem& files) {
    auto const verify = [&settings](std::string const& bytes) {
        if (validateUserSettings(parseJson(bytes), /*fillMissing=*/false) != settings) {
            throw std::runtime_error("User settings readback mismatch");
        }
    };
    replaceFileVerified(files, path, settings.dump(), verify, installMessages());
}

}  // namespace tonquill::host
