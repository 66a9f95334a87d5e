// The user-settings file: where it lives, loading it (with migration of older contents and
// defaults) and changing one setting, each under the file's lock with a verified atomic write.
// Called by the host object for the page's settings requests and by the pop-out window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/host/file_system.hpp"
#include "tonquill/host/user_settings_salvage.hpp"
#include "tonquill/host/verified_replace.hpp"

namespace tonquill::host {

struct UserSettingsPaths {
    std::string path;        // HOME/Library/Application Support/Tonquill.user_settings.json
    std::string legacyPath;  // HOME/Library/Application Support/Tonquill/user_settings.json
};

struct UserSettingsResult {
    bool ok = false;
    std::string settingsJson;  // the complete validated settings, compact; empty on failure
    std::string message;       // empty on success
    std::string code;          // empty on success
    bool rewritten = false;    // a load wrote the file
};

// Throws std::runtime_error "HOME is unavailable" when HOME is unset or empty.
UserSettingsPaths userSettingsPaths();

// A salvage of the file a load reads, with the reason the load refuses it.
struct UserSettingsSalvage {
    std::string loadMessage;  // the load's failure text
    SalvagedUserSettings salvaged;
};

// Loads (and, when anything had to change, rewrites) the settings. Standard exceptions come
// back as code "user_settings_load_error". The overload without a port uses the disk.
// When the load refuses the file it reads (the settings file, else the legacy file) because it is
// a JSON object whose settings fail (validation, migration), `salvage`, when given, receives what
// can be kept of it (salvageUserSettingsObject), from the same read under the same lock; it is
// left empty in every other case.
UserSettingsResult loadUserSettings(UserSettingsPaths const& paths,
                                    std::optional<UserSettingsSalvage>* salvage = nullptr);
UserSettingsResult loadUserSettings(UserSettingsPaths const& paths, PresetFileSystem& files,
                                    std::optional<UserSettingsSalvage>* salvage = nullptr);

// Sees the complete settings a change is about to write, under the lock and before anything is
// written; throwing refuses the change, which then writes nothing and fails with that text.
using UserSettingsPrecheck = std::function<void(nlohmann::json const& next)>;

// Sets one key to the JSON text `valueJson` in a file that a load has written. Standard
// exceptions come back as code "user_settings_error".
UserSettingsResult setUserSetting(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                                  UserSettingsPrecheck const& precheck = {});
UserSettingsResult setUserSetting(UserSettingsPaths const& paths, std::string const& key, std::string const& valueJson,
                                  PresetFileSystem& files, UserSettingsPrecheck const& precheck = {});


// setUserSetting for the page, which must not be locked out by a file no load can read: when
// the settings file (or, without one, the legacy file) exists but cannot be loaded (not
// readable, not JSON, failing validation), what a load's salvage keeps of it (the defaults
// when it is not a JSON object) with `key` set is written instead, and `salvage`, when given,
// receives that salvage. A settings file keeps its bytes beside the new one as path +
// ".corrupt-" + UTC time (yyyymmddThhmmssZ): a hard link (else a flushed copy) made after the new
// text is written and flushed and before it is renamed over the file, which is never moved away,
// so a crash at any step leaves every setting in one of the two (a failed write removes the
// second name again); the legacy file stays where it is. Otherwise exactly setUserSetting, under
// the same single lock.
UserSettingsResult setUserSettingReplacingUnreadable(UserSettingsPaths const& paths, std::string const& key,
                                                     std::string const& valueJson,
                                                     UserSettingsPrecheck const& precheck = {},
                                                     std::optional<UserSettingsSalvage>* salvage = nullptr);
UserSettingsResult setUserSettingReplacingUnreadable(UserSettingsPaths const& paths, std::string const& key,
                                                     std::string const& valueJson, PresetFileSystem& files,
                                                     UserSettingsPrecheck const& precheck = {},
                                                     std::optional<UserSettingsSalvage>* salvage = nullptr);

// The settings a first load writes when there is no file: every default, the keyswitch octave chosen.
nlohmann::json const& defaultUserSettings();

// Writes validated settings atomically, reads them back and rolls back on a mismatch; throws
// on failure. Callers hold the settings lock. `kept`: as replaceFileVerified.
void installUserSettings(std::string const& path, nlohmann::json const& settings, PresetFileSystem& files,
                         KeptOldFile const* kept = nullptr);

}  // namespace tonquill::host
