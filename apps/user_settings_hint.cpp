#include "user_settings_hint.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tonquill/host/file_system.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/user_settings_json.hpp"
#include "tonquill/host/user_settings_migration.hpp"
#include "tonquill/host/user_settings_store.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace tonquill::run {

namespace {

// The routes whose requests load the settings file.
bool loadsSettings(std::string_view type) {
    return type == "get_user_settings" || type == "set_user_setting" || type == "document_command" ||
           type == "midi_input_config_request";
}

// The file a load reads and whether its folder could be written, as last judged.
struct Judged {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool writable = false;

    bool same(std::string const& now, struct stat const& status, bool nowWritable) const {
        return path == now && device == status.st_dev && inode == status.st_ino && size == status.st_size &&
               modified.tv_sec == status.st_mtim.tv_sec && modified.tv_nsec == status.st_mtim.tv_nsec &&
               writable == nowWritable;
    }
};

bool regularFile(std::string const& path, struct stat& status) {
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// What the engine does while the file cannot be loaded, and what a set_user_setting does to it.
std::string meanwhile(host::UserSettingsPaths const& paths, std::string const& source, bool writable) {
    std::string text = ": document commands, renders and trigger compiles run on the default settings meanwhile "
                       "(the page hears user_settings_load_error once); ";
    if (!writable) return text + "set_user_setting cannot replace it while its folder cannot be written";
    if (source != paths.path) {
        return text + "a set_user_setting writes the defaults plus its change to " + paths.path +
               " and leaves this file as it is";
    }
    return text + "a set_user_setting replaces it with the defaults plus its change and keeps the old bytes beside it as " +
           paths.path + ".corrupt-YYYYMMDDTHHMMSSZ";
}

// A file that loads but must be completed (or moved from the legacy place) and written back,
// where the folder cannot be written: the load fails, and so does every change.
std::string unwritable(host::UserSettingsPaths const& paths, std::string const& source, nlohmann::json const& value) {
    std::string const tail = ": document commands, renders and trigger compiles run on the default settings meanwhile "
                             "(the page hears user_settings_load_error once)";
    if (source != paths.path) {
        return "the user settings are read from the legacy file " + source + ", which a load must write to " +
               paths.path + ", and that folder cannot be written" + tail +
               "; set_user_setting answers \"User settings must be loaded before writing\"";
    }
    std::string refusal;
    try {
        host::validateUserSettings(value, /*fillMissing=*/false);
    } catch (std::exception const& error) {
        refusal = error.what();
    }
    std::string text = "the user settings file " + source +
                       " must be completed and written back by a load, and its folder cannot be written" + tail;
    if (!refusal.empty()) text += "; set_user_setting answers \"" + refusal + "\"";
    return text;
}

std::optional<std::string> judge(host::UserSettingsPaths const& paths, std::string const& source, struct stat const& status,
                                  bool writable) {
    std::string const named = "the user settings file " + source;
    auto const limit = static_cast<off_t>(host::kMaximumStoredFileSize);
    if (status.st_size > limit) {
        return named + " is " + std::to_string(status.st_size) + " bytes, more than the " + std::to_string(limit) +
               " the engine reads" + meanwhile(paths, source, writable);
    }
    std::ifstream file(source, std::ios::binary);
    if (!file) return std::nullopt;
    // One byte over the limit at most, should the file have grown since.
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > host::kMaximumStoredFileSize) return std::nullopt;  // judged again once it settles
    nlohmann::json value;
    try {
        value = host::parseUserSettingsJson(text);
    } catch (std::exception const& error) {
        return named + " does not parse (" + error.what() + ")" + meanwhile(paths, source, writable);
    }
    if (!value.is_object()) return named + " is not a JSON object" + meanwhile(paths, source, writable);
    bool changed = source != paths.path;
    try {
        host::userSettingsFromSource(value, changed);
    } catch (std::exception const&) {
        return std::nullopt;  // partly bad: the engine keeps what it can and tells the page what it dropped
    }
    if (!changed || writable) return std::nullopt;
    return unwritable(paths, source, value);
}

}  // namespace

std::optional<std::string> userSettingsHint(std::string_view type) {
    if (!loadsSettings(type)) return std::nullopt;
    host::UserSettingsPaths paths;
    try {
        paths = host::userSettingsPaths();
    } catch (std::exception const&) {
        return std::nullopt;  // no HOME: the request's own reply says so
    }
    static Judged judged;
    struct stat status {};
    std::string source;
    if (regularFile(paths.path, status)) {
        source = paths.path;
    } else if (regularFile(paths.legacyPath, status)) {
        source = paths.legacyPath;
    } else {
        judged = Judged{};  // no file: the next one is judged, whatever it is
        return std::nullopt;
    }
    bool const writable = ::access(host::folderOf(paths.path).c_str(), W_OK) == 0;
    if (judged.same(source, status, writable)) return std::nullopt;  // said already, or nothing to say
    judged = Judged{source, status.st_dev, status.st_ino, status.st_size, status.st_mtim, writable};
    return judge(paths, source, status, writable);
}

}  // namespace tonquill::run
