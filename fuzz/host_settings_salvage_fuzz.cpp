// Fuzzes the salvage of a settings file that does not load: arbitrary bytes stored as the
// user-settings file through the in-memory port, loaded with the salvage asked for, then changed
// with the replacing write. A refused file stays as it was; what is salvaged validates whole and
// is what the change writes (plus the change); the old bytes stay beside the new file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_require.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/user_settings_json.hpp"
#include "tonquill/host/user_settings_store.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace {

using nlohmann::json;
using namespace tonquill::host;

static_assert(kMaxUserSettingsNesting == tonquill::kMaxRequestNesting, "settings files nest as deep as requests");

bool validatesWhole(json const& settings) { return validateUserSettings(settings, false) == settings; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    MemoryFileSystem files;
    UserSettingsPaths const paths{"/support/Tonquill.user_settings.json", "/support/Tonquill/user_settings.json"};
    files.files[paths.path] = bytes;

    std::optional<UserSettingsSalvage> salvage;
    auto const loaded = loadUserSettings(paths, files, &salvage);
    if (loaded.ok) {
        require(!salvage && validatesWhole(json::parse(loaded.settingsJson)), "a load gives valid settings");
        return 0;
    }
    require(loaded.code == "user_settings_load_error" && !loaded.message.empty(), "a refusal has its code");
    require(files.files.at(paths.path) == bytes, "a refused file stays as it was");
    if (salvage) {
        require(salvage->loadMessage == loaded.message, "the salvage says why the load refused");
        require(validatesWhole(salvage->salvaged.settings), "the salvaged settings validate whole");
        auto const& dropped = salvage->salvaged.droppedKeys;
        require(std::is_sorted(dropped.begin(), dropped.end()), "dropped keys in byte order");
    }

    std::optional<UserSettingsSalvage> told;
    auto const set = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")", files, {}, &told);
    require(set.ok, "a change replaces a file no load can read");
    require(told.has_value() == salvage.has_value(), "the change salvages as the load did");
    json expected = salvage ? salvage->salvaged.settings : defaultUserSettings();
    expected["theme"] = "arctic";
    require(json::parse(set.settingsJson) == expected, "the change writes what was salvaged");
    require(json::parse(files.files.at(paths.path)) == expected, "the file holds what was salvaged");
    auto const aside = files.files.lower_bound(paths.path + ".corrupt-");
    require(aside != files.files.end() && aside->first.rfind(paths.path + ".corrupt-", 0) == 0 &&
                aside->second == bytes,
            "the old bytes stay beside the new file");
    require(loadUserSettings(paths, files).ok, "the new file loads");
    return 0;
}
