// A port written with only the storage's original operations (no hard links, no folder flush),
// as scripted test ports often are, still builds and saves through both stores.
#include <memory>
#include <string>

#include "host_test_support.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"
#include "tonquill/host/user_settings_store.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::event;

// Overrides nothing beyond isRegularFile .. lock; counts what it is asked to do.
class OriginalOperationsPort final : public PresetFileSystem {
public:
    bool isRegularFile(std::string const& path) override { return memory.isRegularFile(path); }
    void createDirectories(std::string const& path) override { memory.createDirectories(path); }
    void remove(std::string const& path) override { memory.remove(path); }
    std::string read(std::string const& path) override { return memory.read(path); }
    void writeTemporary(std::string const& path, std::string const& contents) override {
        ++writes;
        memory.writeTemporary(path, contents);
    }
    void rename(std::string const& from, std::string const& to) override { memory.rename(from, to); }
    std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) override { return memory.lock(lockPath); }

    MemoryFileSystem memory;
    int writes = 0;
};

TEST(OriginalOperationsPort, TheDefaultsFailAHardLinkAndFlushNothing) {
    OriginalOperationsPort port;
    port.memory.files["/a"] = "bytes";
    EXPECT_THROW(port.link("/a", "/b"), std::runtime_error);
    port.syncDirectory("/");
    EXPECT_EQ(port.memory.files, (std::map<std::string, std::string>{{"/a", "bytes"}}));
}

TEST(OriginalOperationsPort, APresetLibrarySavesAndLoadsBack) {
    auto const port = std::make_shared<OriginalOperationsPort>();
    PresetLibrary library(rhythmPresetLibraryDefinition(), "/home/u/rhythm_presets.json", port);
    json const events = json::array({event(0, 4, "bass", 100)});
    auto const created = createRhythmPreset(library, "t1", "Four", 4, events.dump());
    ASSERT_TRUE(created.ok) << created.message;
    json const entry = json::parse(created.entryJson);
    auto const updated = updateRhythmPreset(library, "t2", entry.at("id"), entry.at("revision"), "Eight", 8,
                                            events.dump());
    ASSERT_TRUE(updated.ok) << updated.message;

    auto const loaded = library.load();
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(json::parse(loaded.libraryJson).at("presets"), json::array({json::parse(updated.entryJson)}));
    EXPECT_EQ(port->memory.files.count(library.path()), 1U);
    EXPECT_EQ(port->memory.files.count(library.path() + ".tmp"), 0U);
}

TEST(OriginalOperationsPort, TheSettingsStoreSavesAndLoadsBack) {
    OriginalOperationsPort port;
    UserSettingsPaths const paths{"/home/u/settings.json", ""};
    ASSERT_TRUE(loadUserSettings(paths, port).ok);
    auto const set = setUserSetting(paths, "theme", R"("arctic")", port);
    ASSERT_TRUE(set.ok) << set.message;

    auto const loaded = loadUserSettings(paths, port);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_FALSE(loaded.rewritten);
    EXPECT_EQ(json::parse(loaded.settingsJson).at("theme"), "arctic");
}

// Replacing a file no load can read needs the old bytes under a second name: without hard links
// they are kept as a flushed copy, and the new settings load back.
TEST(OriginalOperationsPort, AnUnreadableSettingsFileIsKeptAsACopyAndReplaced) {
    OriginalOperationsPort port;
    UserSettingsPaths const paths{"/home/u/settings.json", ""};
    std::string const old = R"({"theme": )";
    port.memory.files[paths.path] = old;

    auto const set = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")", port);
    ASSERT_TRUE(set.ok) << set.message;
    EXPECT_EQ(port.writes, 2);  // the copy and the new text

    std::map<std::string, std::string> kept;
    for (auto const& [path, bytes] : port.memory.files) {
        if (path.rfind(paths.path + ".corrupt-", 0) == 0) kept[path] = bytes;
    }
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept.begin()->second, old);

    auto const loaded = loadUserSettings(paths, port);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(json::parse(loaded.settingsJson), json::parse(set.settingsJson));
    EXPECT_EQ(json::parse(loaded.settingsJson).at("theme"), "arctic");
}

}  // namespace
}  // namespace tonquill::host
