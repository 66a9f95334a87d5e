// The stores over files whose bytes are not UTF-8, a full disk and keys holding a NUL: every
// failure text can be carried by a reply (bad bytes become U+FFFD), each preset action keeps its
// own code, and a key is named whole.
#include <memory>
#include <stdexcept>
#include <string>

#include "host_test_support.hpp"
#include "tonquill/document/sendable_text.hpp"
#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"
#include "tonquill/host/user_settings_store.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using namespace std::string_literals;

std::string const kFffd = "\xEF\xBF\xBD";
UserSettingsPaths const kPaths{"/support/Tonquill.user_settings.json", "/support/Tonquill/user_settings.json"};

// A disk with no room left: files read, but no write takes a byte (the native port's message).
class FullDisk final : public PresetFileSystem {
public:
    bool isRegularFile(std::string const& path) override { return files.isRegularFile(path); }
    void createDirectories(std::string const& path) override { files.createDirectories(path); }
    void remove(std::string const& path) override { files.remove(path); }
    std::string read(std::string const& path) override { return files.read(path); }
    void writeTemporary(std::string const&, std::string const&) override {
        throw std::runtime_error("Could not write temporary user settings file");
    }
    void rename(std::string const& from, std::string const& to) override { files.rename(from, to); }
    std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) override { return files.lock(lockPath); }

    MemoryFileSystem files;
};

TEST(UnreadableBytes, SettingsFailuresAreSendable) {
    std::string const bad[] = {
        "{\"theme\": \"caf\xE9\"}", "{}\xFF", "{\"theme\": \"arctic\"}\xC3", "{\"theme\": \"a\xC0\x80\"}",
        "{\"theme\": \"\xED\xA0\x80\"}", "{\"th\xE9me\": \"arctic\"}", "\xFF\xFE{\0}\0"s,
    };
    for (std::string const& bytes : bad) {
        for (std::string const& path : {kPaths.path, kPaths.legacyPath}) {
            MemoryFileSystem files;
            files.files[path] = bytes;
            std::optional<UserSettingsSalvage> salvage;
            UserSettingsResult const loaded = loadUserSettings(kPaths, files, &salvage);
            EXPECT_FALSE(loaded.ok) << path;
            EXPECT_FALSE(salvage.has_value()) << path;
            EXPECT_EQ(loaded.code, "user_settings_load_error") << path;
            EXPECT_TRUE(isValidUtf8(loaded.message)) << path << ": " << loaded.message;
            EXPECT_EQ(files.files.at(path), bytes) << path;
            // The change replaces what no load can read.
            UserSettingsResult const set = setUserSettingReplacingUnreadable(kPaths, "theme", R"("arctic")", files);
            EXPECT_TRUE(set.ok) << path << ": " << set.message;
            EXPECT_TRUE(loadUserSettings(kPaths, files).ok) << path;
        }
    }
}

// A full disk, through the port: nothing a load must write can be written, so the load fails with
// the port's message; a damaged file is not replaced; a partial file, which the load must complete
// and rewrite, refuses a change with the key it misses (as in a folder nobody may write).
TEST(UnreadableBytes, AFullDisk) {
    struct Case {
        char const* name;
        std::optional<std::string> bytes;
        char const* loadMessage;  // its start
        char const* setMessage;   // its start
    };
    Case const cases[] = {
        {"no file yet", std::nullopt, "Could not write temporary user settings file",
         "User settings must be loaded before writing"},
        {"a bad byte", "{\"theme\": \"caf\xE9\"}"s, "[json.exception.parse_error.101]",
         "Could not write temporary user settings file"},
        {"a partial file", R"({"theme": "arctic"})"s, "Could not write temporary user settings file",
         "User settings missing required key: "},
    };
    for (Case const& c : cases) {
        FullDisk disk;
        if (c.bytes) disk.files.files[kPaths.path] = *c.bytes;
        UserSettingsResult const loaded = loadUserSettings(kPaths, disk);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.message.rfind(c.loadMessage, 0), 0U) << c.name << ": " << loaded.message;
        EXPECT_TRUE(isValidUtf8(loaded.message)) << c.name;
        UserSettingsResult const set = setUserSettingReplacingUnreadable(kPaths, "theme", R"("deep-ocean")", disk);
        EXPECT_FALSE(set.ok) << c.name;
        EXPECT_EQ(set.code, "user_settings_error") << c.name;
        EXPECT_EQ(set.message.rfind(c.setMessage, 0), 0U) << c.name << ": " << set.message;
        if (c.bytes) {
            EXPECT_EQ(disk.files.files.at(kPaths.path), *c.bytes) << c.name;
        }
    }
}

// A key holding a NUL byte is named whole, by the load's salvage and by a change.
TEST(UnreadableBytes, AKeyWithANulIsNamedWhole) {
    MemoryFileSystem files;
    files.files[kPaths.path] = R"({"fut\u0000ure": true})";
    std::optional<UserSettingsSalvage> salvage;
    UserSettingsResult const loaded = loadUserSettings(kPaths, files, &salvage);
    EXPECT_EQ(loaded.message, "Unknown user setting key: fut\0ure"s);
    ASSERT_TRUE(salvage.has_value());
    EXPECT_EQ(salvage->loadMessage, "Unknown user setting key: fut\0ure"s);
    EXPECT_EQ(salvage->salvaged.droppedKeys, std::vector<std::string>{"fut\0ure"s});
    UserSettingsResult const set = setUserSettingReplacingUnreadable(kPaths, "fut\0ure"s, "1", files);
    EXPECT_EQ(set.message, "Unknown user setting key: fut\0ure"s);
    ASSERT_TRUE(setUserSettingReplacingUnreadable(kPaths, "theme", R"("arctic")", files).ok);
    EXPECT_EQ(setUserSetting(kPaths, "fut\0ure"s, "1", files).message, "Unknown user setting key: fut\0ure"s);
}

// A library with a bad byte answers every action as a library that does not parse: each action
// its own code, the parser's message mended and the same for all.
TEST(UnreadableBytes, APresetLibraryAnswersEachActionWithItsCode) {
    struct Library {
        PresetLibraryDefinition const& definition;
        std::string payload;
    };
    Library const libraries[] = {
        {rhythmPresetLibraryDefinition(),
         makeRhythmPresetPayload(4, json::array({testing::event(0, 1, "bass", 90)}).dump())},
        {gesturePresetLibraryDefinition(), testing::advancedGesture().dump()},
    };
    std::string const revision(64, 'a');
    for (Library const& library : libraries) {
        auto files = std::make_shared<MemoryFileSystem>();
        std::string const path = "/support/Tonquill/" + library.definition.fileName;
        std::string const bytes = "{\"schemaVersion\": 2, \"presets\": [], \"note\": \"caf\xE9\"}";
        files->files[path] = bytes;
        PresetLibrary presets(library.definition, path, files);
        std::string const& prefix = library.definition.codePrefix;
        std::string const id = "00000000-0000-4000-8000-000000000000";
        PresetLibraryResult const results[] = {
            presets.load(),
            presets.create("t1", "Pulse", library.payload),
            presets.update("t2", id, revision, "Pulse", library.payload),
            presets.rename("t3", id, revision, "Beat"),
            presets.remove("t4", id, revision),
        };
        char const* const codes[] = {"_load_error", "_create_error", "_update_error", "_rename_error", "_delete_error"};
        for (std::size_t i = 0; i < std::size(codes); ++i) {
            EXPECT_FALSE(results[i].ok) << prefix << codes[i];
            EXPECT_EQ(results[i].code, prefix + codes[i]);
            EXPECT_EQ(results[i].message, results[0].message) << prefix << codes[i];
        }
        EXPECT_NE(results[0].message.find("caf" + kFffd), std::string::npos) << results[0].message;
        EXPECT_TRUE(isValidUtf8(results[0].message));
        EXPECT_EQ(files->files.at(path), bytes);  // kept as it is
    }
}

}  // namespace
}  // namespace tonquill::host
