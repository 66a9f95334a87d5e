// Fuzzes the host storage readers with arbitrary bytes stored as the user-settings file and as
// each preset library file, through the in-memory port. Every outcome must be an error reply or
// valid, canonical contents that survive a further write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"
#include "tonquill/host/user_settings_store.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace {

using nlohmann::json;
using namespace tonquill::host;

// Aborts with no message when a property fails, so libFuzzer keeps the input.
void check(bool condition) {
    if (!condition) std::abort();
}

// Loads the same bytes once as the current file and once as the legacy file, each time with the
// other file absent.
void fuzzSettings(std::string const& bytes) {
    MemoryFileSystem files;
    UserSettingsPaths const paths{"/support/Tonquill.user_settings.json", "/support/Tonquill/user_settings.json"};
    // The same bytes as the current file, and as a lone legacy file.
    for (std::string const& where : {paths.path, paths.legacyPath}) {
        // Clearing drops what the previous pass wrote, so the legacy pass sees the legacy file
        // alone.
        files.files.clear();
        files.files[where] = bytes;
        auto const result = loadUserSettings(paths, files);
        if (!result.ok) {
            check(!result.message.empty() && result.code == "user_settings_load_error");
            // Only a refused current file must keep its bytes; for the legacy path only the
            // message and code are checked.
            check(where != paths.path || files.files.at(paths.path) == bytes);
            continue;
        }
        json const settings = json::parse(result.settingsJson);
        check(validateUserSettings(settings, false) == settings);
        // at throws if the load left no current file, so a load from the legacy path must have
        // written one, and it must parse to the loaded settings.
        check(json::parse(files.files.at(paths.path)) == settings);
        // Loaded settings must also take a further write of one setting.
        check(setUserSetting(paths, "theme", R"("arctic")", files).ok);
    }
}

// Each library gets its own in-memory file system, shared with the PresetLibrary through a shared
// pointer.
void fuzzLibrary(PresetLibraryDefinition const& definition, std::string const& bytes, std::string const& payload) {
    auto files = std::make_shared<MemoryFileSystem>();
    std::string const path = "/support/Tonquill/" + definition.fileName;
    files->files[path] = bytes;
    PresetLibrary library(definition, path, files);
    auto const loaded = library.load();
    if (!loaded.ok) {
        // A refused load must carry a message and leave the stored bytes untouched.
        check(!loaded.message.empty() && files->files.at(path) == bytes);
        return;
    }
    json const stored = json::parse(loaded.libraryJson);
    // The loaded library is already normalized, and the stored file normalizes to the same value.
    check(definition.normalizeLibrary(stored) == stored);
    check(definition.normalizeLibrary(json::parse(files->files.at(path))) == stored);
    // A create may fail only because the library is full or over the 2 MiB limit.
    auto const created = library.create("fuzz", "Fuzzed", payload);
    check(created.ok || created.message == definition.noun + " library is full" ||
          created.message == "Preset library exceeds the 2 MiB limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    fuzzSettings(bytes);
    // The rhythm payload is a four-step pattern with one event.
    fuzzLibrary(rhythmPresetLibraryDefinition(), bytes,
                R"({"lengthSteps":4,"events":[{"offset":0,"duration":1,"part":"top","velocity":90}]})");
    // Built once per process, since the gesture payload is the same for every input.
    static std::string const gesture = [] {
        // The document defaults with the attack switched to the advanced mode.
        json snapshot = json::parse(
            R"({"velocity":100,"attack":{"mode":"advanced","orderKinds":["up","up","up","up","up","up","up","up"],)"
            R"("roundRobinLength":1,"globalFollow":false,"timingBasis":"total","gate":"hold","dynamic":false,)"
            R"("spread":"1/64","includeBass":true,"velocityRange":{"minimum":100,"maximum":100},)"
            R"("velocityCurve":{"start":100,"mid":100,"midPosition":50,"end":100,"firstBend":0,"secondBend":0},)"
            R"("rateContour":{"start":50,"mid":50,"midPosition":50,"end":50,"firstBend":0,"secondBend":0},)"
            R"("velocityRateCurve":{"start":100,"mid":50,"midPosition":50,"end":0,"firstBend":0,"secondBend":0}},)"
            R"("attackOrders":[{"order":[],"velocitySeed":1},{"order":[],"velocitySeed":2},)"
            R"({"order":[],"velocitySeed":3},{"order":[],"velocitySeed":4},{"order":[],"velocitySeed":5},)"
            R"({"order":[],"velocitySeed":6},{"order":[],"velocitySeed":7},{"order":[],"velocitySeed":8}]})");
        return snapshot.dump();
    }();
    fuzzLibrary(gesturePresetLibraryDefinition(), bytes, gesture);
    return 0;
}
