#include "tonquill/host/user_settings_store.hpp"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/store_error.hpp"
#include "tonquill/host/user_settings_json.hpp"
#include "tonquill/host/user_settings_migration.hpp"
#include "tonquill/host/user_settings_validation.hpp"
#include "tonquill/host/verified_replace.hpp"

namespace tonquill::host {

namespace {

using nlohmann::json;

json parseJson(std::string const& text) { return parseUserSettingsJson(text); }

VerifiedReplaceMessages const& installMessages() {
    static VerifiedReplaceMessages const messages{
        "User settings installation failed and rollback could not be completed",
        "User settings installation failed and new file could not be removed",
        std::nullopt,
    };
    return messages;
}

UserSettingsResult failure(std::string message, char const* code) {
    UserSettingsResult result;
    result.message = std::move(message);
    result.code = code;
    return result;
}

// What can be kept of a source value a load refused with `error`: nothing unless it is a JSON
// object.
std::optional<UserSettingsSalvage> salvageOfRefused(std::exception const& error, json&& source) {
    if (!source.is_object()) return std::nullopt;
    return UserSettingsSalvage{errorText(error), salvageUserSettingsObject(std::move(source))};
}

// The load's settings of a source value; when they cannot be made and `salvage` is given, it
// receives what can be kept of the value. The value is copied only for a salvage, which needs it
// as it was read.
json loadedSettings(json source, bool& changed, std::optional<UserSettingsSalvage>* salvage) {
    if (!salvage) return userSettingsFromSource(std::move(source), changed);
    try {
        return userSettingsFromSource(source, changed);
    } catch (std::exception const& error) {
        *salvage = salvageOfRefused(error, std::move(source));
        throw;
    }
}

// The file a load reads: the settings file, else the legacy file; empty when neither exists.
std::string loadSourcePath(UserSettingsPaths const& paths, PresetFileSystem& files) {
    if (files.isRegularFile(paths.path)) return paths.path;
    if (!paths.legacyPath.empty() && files.isRegularFile(paths.legacyPath)) return paths.legacyPath;
    return {};
}

UserSettingsResult loadLocked(UserSettingsPaths const& paths, PresetFileSystem& files,
                              std::optional<UserSettingsSalvage>* salvage) {
    auto const held = files.lock(paths.path + ".lock");
    std::string const sourcePath = loadSourcePath(paths, files);
    bool changed = sourcePath != paths.path;
    json const validated =
        loadedSettings(sourcePath.empty() ? json::object() : parseJson(files.read(sourcePath)), changed, salvage);
    if (changed) installUserSettings(paths.path, validated, files);

    UserSettingsResult result;
    result.ok = true;
    result.settingsJson = validated.dump();
    result.rewritten = changed;
    return result;
}

// stored with key set to the value text, validated across keys.
json withSetting(json stored, std::string const& key, std::string const& valueJson) {
    json value = parseJson(valueJson);
    validateUserSetting(key, value);
    stored[key] = std::move(value);
    return validateUserSettings(stored, /*fillMissing=*/false);
}

UserSettingsResult written(json const& settings) {
    UserSettingsResult result;
    result.ok = true;
    result.settingsJson = settings.dump();
    return result;
}

// setUserSetting's steps; the caller holds the lock.
UserSettingsResult setHeld(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                           PresetFileSystem& files, UserSettingsPrecheck const& precheck) {
    if (!files.isRegularFile(paths.path)) throw std::runtime_error("User settings must be loaded before writing");
    json const stored = validateUserSettings(parseJson(files.read(paths.path)), /*fillMissing=*/false);
    json const next = withSetting(stored, key, valueJson);
    if (precheck) precheck(next);
    installUserSettings(paths.path, next, files);
    return written(next);
}

// True when a load could make settings of the file (its rewrite aside); otherwise `kept` receives
// what can be kept of it (salvageOfRefused).
bool loads(std::string const& path, PresetFileSystem& files, std::optional<UserSettingsSalvage>& kept) {
    try {
        bool changed = false;
        loadedSettings(parseJson(files.read(path)), changed, &kept);
        return true;
    } catch (std::exception const&) {
        return false;
    }
}

std::string corruptCopyPath(std::string const& path, PresetFileSystem& files) {
    std::time_t const now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string const base = path + ".corrupt-" + stamp;
    std::string candidate = base;
    for (int n = 2; files.isRegularFile(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Gives the file at `path` the second name `aside` without moving it: a hard link, else (a file
// system without them) a flushed copy; then flushes the folder, so the name outlives a power cut.
void keepOldFile(std::string const& path, std::string const& aside, PresetFileSystem& files) {
    try {
        files.link(path, aside);
    } catch (std::exception const&) {
        files.writeTemporary(aside, files.read(path));
    }
    files.syncDirectory(folderOf(path));
}

// Writes what can be kept (the defaults when nothing can) with the one setting when the file a
// load reads exists but does not load; nothing (nullopt) otherwise. The caller holds the lock.
std::optional<UserSettingsResult> replaceUnreadableHeld(UserSettingsPaths const& paths, std::string const& key,
                                                        std::string const& valueJson, PresetFileSystem& files,
                                                        UserSettingsPrecheck const& precheck,
                                                        std::optional<UserSettingsSalvage>* salvage) {
    std::string const source = loadSourcePath(paths, files);
    std::optional<UserSettingsSalvage> kept;
    if (source.empty() || loads(source, files, kept)) return std::nullopt;
    if (salvage && kept) *salvage = kept;
    json const next = withSetting(kept ? kept->salvaged.settings : defaultUserSettings(), key, valueJson);
    if (precheck) precheck(next);
    if (source != paths.path) {
        installUserSettings(paths.path, next, files);
        return written(next);
    }
    // The settings file is never moved away: its bytes get a second name before the replacement
    // (written and flushed by then) is renamed over it.
    std::string const aside = corruptCopyPath(paths.path, files);
    KeptOldFile const oldFile{aside, [&] { keepOldFile(paths.path, aside, files); }};
    installUserSettings(paths.path, next, files, &oldFile);
    return written(next);
}

PresetFileSystem& nativeFiles() {
    // Stateless, so one instance serves every call.
    static auto const files = makeNativeUserSettingsFileSystem();
    return *files;
}

}  // namespace

UserSettingsPaths userSettingsPaths() {
    char const* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is unavailable");
    std::string const folder = std::string(home) + "/Library/Application Support";
    return {folder + "/Tonquill.user_settings.json", folder + "/Tonquill/user_settings.json"};
}

UserSettingsResult loadUserSettings(UserSettingsPaths const& paths, std::optional<UserSettingsSalvage>* salvage) {
    return loadUserSettings(paths, nativeFiles(), salvage);
}

UserSettingsResult loadUserSettings(UserSettingsPaths const& paths, PresetFileSystem& files,
                                    std::optional<UserSettingsSalvage>* salvage) {
    if (salvage) salvage->reset();
    try {
        return loadLocked(paths, files, salvage);
    } catch (std::exception const& error) {
        return failure(errorText(error), "user_settings_load_error");
    }
}

UserSettingsResult setUserSetting(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                                  UserSettingsPrecheck const& precheck) {
    return setUserSetting(paths, key, valueJson, nativeFiles(), precheck);
}

UserSettingsResult setUserSetting(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                                  PresetFileSystem& files, UserSettingsPrecheck const& precheck) {
    try {
        auto const held = files.lock(paths.path + ".lock");
        return setHeld(paths, key, valueJson, files, precheck);
    } catch (std::exception const& error) {
        return failure(errorText(error), "user_settings_error");
    }
}

UserSettingsResult setUserSettingReplacingUnreadable(UserSettingsPaths const& paths, std::string const& key,
                                                     std::string const& valueJson,
                                                     UserSettingsPrecheck const& precheck,
                                                     std::optional<UserSettingsSalvage>* salvage) {
    return setUserSettingReplacingUnreadable(paths, key, valueJson, nativeFiles(), precheck, salvage);
}

UserSettingsResult setUserSettingReplacingUnreadable(UserSettingsPaths const& paths, std::string const& key,
                                                     std::string const& valueJson, PresetFileSystem& files,
                                                     UserSettingsPrecheck const& precheck,
                                                     std::optional<UserSettingsSalvage>* salvage) {
    try {
        auto const held = files.lock(paths.path + ".lock");
        if (auto replaced = replaceUnreadableHeld(paths, key, valueJson, files, precheck, salvage)) {
            return std::move(*replaced);
        }
        return setHeld(paths, key, valueJson, files, precheck);
    } catch (std::exception const& error) {
        return failure(errorText(error), "user_settings_error");
    }
}

json const& defaultUserSettings() {
    static json const defaults = [] {
        bool changed = false;
        return userSettingsFromSource(json::object(), changed);
    }();
    return defaults;
}

void installUserSettings(std::string const& path, json const& settings, PresetFileSystem& files,
                         KeptOldFile const* kept) {
    auto const verify = [&settings](std::string const& bytes) {
        if (validateUserSettings(parseJson(bytes), /*fillMissing=*/false) != settings) {
            throw std::runtime_error("User settings readback mismatch");
        }
    };
    replaceFileVerified(files, path, settings.dump(), verify, installMessages(), kept);
}

}  // namespace tonquill::host
