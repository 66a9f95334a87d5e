/*
 * Checks how user settings are loaded and written under a temporary home directory. It covers the
 * first load that writes defaults, reading a legacy file, migrating older keys, refusing bad files
 * without touching them, setting a single key and the byte layout of the written file. It also
 * injects faults through ScriptedFileSystem to check that a failed install keeps the previous
 * file, or removes a new one. loadUserSettings has to run before setUserSetting will write
 * anything.
 */
#include "tonquill/host/user_settings_store.hpp"

#include <filesystem>

#include "host_test_support.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/user_settings_contract.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::Fault;
using testing::fileBytes;
using testing::ScriptedFileSystem;
using testing::writeFile;

// Fixture whose settings paths are resolved inside the temporary home that TemporaryHome provides,
// so no test touches the real settings file.
class UserSettingsStore : public testing::TemporaryHome {
protected:
    void SetUp() override {
        TemporaryHome::SetUp();
        // Paths are resolved only after the base SetUp has run, because userSettingsPaths reads
        // HOME and throws when it is empty or unset.
        paths = userSettingsPaths();
    }

    // Dereferences the fileBytes result, so call it only once the settings file exists.
    json stored() const { return json::parse(*fileBytes(paths.path)); }

    UserSettingsPaths paths;
};

// A failed result must carry the exact code and message and must return no settings JSON.
void expectFailure(UserSettingsResult const& result, std::string const& code, std::string const& message) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.message, message);
    EXPECT_TRUE(result.settingsJson.empty());
}

TEST_F(UserSettingsStore, PathsLiveUnderHome) {
    EXPECT_EQ(paths.path, home + "/Library/Application Support/Tonquill.user_settings.json");
    EXPECT_EQ(paths.legacyPath, home + "/Library/Application Support/Tonquill/user_settings.json");
    ::setenv("HOME", "", 1);
    EXPECT_THROW(
        {
            try {
                userSettingsPaths();
            } catch (std::runtime_error const& error) {
                EXPECT_STREQ(error.what(), "HOME is unavailable");
                // Rethrows so that EXPECT_THROW still sees the exception after the message has
                // been checked.
                throw;
            }
        },
        std::runtime_error);
    ::unsetenv("HOME");
    EXPECT_THROW(userSettingsPaths(), std::runtime_error);
}

// The first load writes compact defaults and reports rewritten; a second load must read the same
// bytes back without rewriting them.
TEST_F(UserSettingsStore, FirstLoadWritesDefaultsOnce) {
    auto const first = loadUserSettings(paths);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_TRUE(first.rewritten);
    EXPECT_EQ(json::parse(first.settingsJson), userSettingsDefaults());
    auto const bytes = fileBytes(paths.path);
    EXPECT_EQ(bytes, userSettingsDefaults().dump());
    // The lock file beside the settings file stays in place after the load.
    EXPECT_TRUE(std::filesystem::exists(paths.path + ".lock"));

    auto const second = loadUserSettings(paths);
    ASSERT_TRUE(second.ok);
    EXPECT_FALSE(second.rewritten);
    EXPECT_EQ(second.settingsJson, first.settingsJson);
    EXPECT_EQ(fileBytes(paths.path), bytes);
    // The temporary install file must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(paths.path + ".tmp"));
}

TEST_F(UserSettingsStore, LegacyFileIsReadOnceAndLeftInPlace) {
    std::string const legacy = R"({"theme": "arctic", "showIntervals": false, "previewShortcuts": [1]})";
    writeFile(paths.legacyPath, legacy);
    auto const first = loadUserSettings(paths);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_TRUE(first.rewritten);
    EXPECT_EQ(stored().at("theme"), "arctic");
    // showIntervals false becomes chordBlockSubsection "noteNames", and both showIntervals and
    // previewShortcuts are dropped from the stored file.
    EXPECT_EQ(stored().at("chordBlockSubsection"), "noteNames");
    EXPECT_FALSE(stored().contains("showIntervals"));
    EXPECT_FALSE(stored().contains("previewShortcuts"));
    // The legacy file is only read and is never changed or removed.
    EXPECT_EQ(fileBytes(paths.legacyPath), legacy);

    // Once the new file exists, the legacy file is ignored, so changing it has no effect on the
    // next load.
    writeFile(paths.legacyPath, R"({"theme": "deep-ocean"})");
    auto const second = loadUserSettings(paths);
    EXPECT_FALSE(second.rewritten);
    EXPECT_EQ(json::parse(second.settingsJson).at("theme"), "arctic");
}

TEST_F(UserSettingsStore, MigratesOlderKeys) {
    struct Case {
        char const* file;
        char const* key;
        json expected;
    };
    // In the previewOctave cases, "6" and "7" collide with the default gestureKeyswitchOctave "6",
    // and note 99 falls in octave 6 (notes 96..107), so the keyswitch moves to "5". An explicit
    // keyswitch "4" that is free is kept.
    Case const cases[] = {
        {R"({"showIntervals": true})", "chordBlockSubsection", "intervals"},
        {R"({"showIntervals": false})", "chordBlockSubsection", "noteNames"},
        {R"({"previewShortcuts": {"a": 1}, "theme": "arctic"})", "theme", "arctic"},
        {R"({"previewOctave": "6"})", "gestureKeyswitchOctave", "5"},
        {R"({"previewOctave": "7", "midiMappings": {"nav_prev": {"type": "note", "value": 99}}})",
         "gestureKeyswitchOctave", "5"},
        {R"({"previewOctave": "6", "gestureKeyswitchOctave": "4"})", "gestureKeyswitchOctave", "4"},
    };
    for (auto const& c : cases) {
        writeFile(paths.path, c.file);
        auto const result = loadUserSettings(paths);
        ASSERT_TRUE(result.ok) << c.file << result.message;
        // Every case is rewritten, at least because the missing keys are filled in.
        EXPECT_TRUE(result.rewritten) << c.file;
        json const settings = stored();
        EXPECT_EQ(settings.at(c.key), c.expected) << c.file;
        // After the missing defaults are filled in, every contract key is present.
        EXPECT_EQ(settings.size(), 24u);
        EXPECT_EQ(json::parse(result.settingsJson), settings);
    }
}

TEST_F(UserSettingsStore, RefusedFilesAreLeftAsTheyAre) {
    struct Case {
        char const* file;
        char const* message;
    };
    // Each file is refused rather than repaired. The last-but-one case shows that 4294967396 (2^32
    // + 100) is not narrowed to 100.
    Case const cases[] = {
        {R"({"showIntervals": true, "chordBlockSubsection": "intervals"})",
         "User settings contain both showIntervals and chordBlockSubsection"},
        {R"({"showIntervals": "yes"})", "Legacy user setting showIntervals must be boolean"},
        {R"({"colour": "red", "theme": "dark"})", "Unknown user setting key: colour"},
        {R"({"previewOctave": "5"})", "Invalid value for previewOctave"},
        {R"({"gestureKeyswitchOctave": "6", "previewOctave": "6"})",
         "Gesture keyswitch range conflicts with the trigger range or a learned note command"},
        {R"({"gestureKeyswitchOctave": "6", "defaultVelocity": 4294967396})", "Invalid value for defaultVelocity"},
        {R"([])", "User settings must be a JSON object"},
    };
    for (auto const& c : cases) {
        writeFile(paths.path, c.file);
        expectFailure(loadUserSettings(paths), "user_settings_load_error", c.message);
        // A refused file keeps its exact bytes on disk.
        EXPECT_EQ(fileBytes(paths.path), c.file);
    }
    // Text that is not JSON reports the parser's own message, so only the "parse error" part is
    // matched.
    writeFile(paths.path, "{");
    auto const unparsable = loadUserSettings(paths);
    EXPECT_EQ(unparsable.code, "user_settings_load_error");
    EXPECT_NE(unparsable.message.find("parse error"), std::string::npos) << unparsable.message;
}

TEST_F(UserSettingsStore, SettingOneKey) {
    // A set is refused while no settings file exists, even when a legacy file is present.
    expectFailure(setUserSetting(paths, "theme", R"("arctic")"), "user_settings_error",
                  "User settings must be loaded before writing");
    writeFile(paths.legacyPath, "{}");
    expectFailure(setUserSetting(paths, "theme", R"("arctic")"), "user_settings_error",
                  "User settings must be loaded before writing");
    ASSERT_TRUE(loadUserSettings(paths).ok);

    auto const changed = setUserSetting(paths, "theme", R"("arctic")");
    ASSERT_TRUE(changed.ok) << changed.message;
    // A successful set reports rewritten as false; that flag is used only for load-time rewrites.
    EXPECT_FALSE(changed.rewritten);
    json expected = userSettingsDefaults();
    expected["theme"] = "arctic";
    EXPECT_EQ(json::parse(changed.settingsJson), expected);
    EXPECT_EQ(stored(), expected);

    struct Case {
        char const* key;
        char const* value;
        char const* message;
    };
    // Keyswitch "7" collides with the default previewOctave "7". Note 100 falls in octave 6
    // (96..107), which is the default keyswitch octave. 4294967356 is 2^32 + 60 and is refused
    // rather than narrowed.
    Case const refused[] = {
        {"theme", R"("dark")", "Invalid value for theme"},
        {"gestureKeyswitchOctave", R"("7")",
         "Gesture keyswitch range conflicts with the trigger range or a learned note command"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 4294967356}})", "MIDI mapping value must be 0..127"},
        {"midiMappings", R"({"nav_prev": {"type": "note", "value": 100}})",
         "Gesture keyswitch range conflicts with the trigger range or a learned note command"},
        {"nope", "1", "Unknown user setting key: nope"},
    };
    auto const before = fileBytes(paths.path);
    for (auto const& c : refused) {
        expectFailure(setUserSetting(paths, c.key, c.value), "user_settings_error", c.message);
        // No refused set changes a single byte of the stored file.
        EXPECT_EQ(fileBytes(paths.path), before);
    }
    // The value must be JSON text, so a bare arctic without quotes fails to parse.
    auto const notJson = setUserSetting(paths, "theme", "arctic");
    EXPECT_EQ(notJson.code, "user_settings_error");
    EXPECT_NE(notJson.message.find("parse error"), std::string::npos);
}

TEST_F(UserSettingsStore, WritesCompactSortedUtf8) {
    ASSERT_TRUE(loadUserSettings(paths).ok);
    // The \xC3\xA9 bytes are é in UTF-8, written raw rather than escaped.
    ASSERT_TRUE(setUserSetting(paths, "defaultBootProgression", "\"C\xC3\xA9 G\"").ok);
    auto const bytes = *fileBytes(paths.path);
    EXPECT_NE(bytes.find("\"defaultBootProgression\":\"C\xC3\xA9 G\""), std::string::npos);
    // The offset is 3 because one byte of C plus two bytes of é come before the space.
    EXPECT_EQ(bytes.find(' ', 0), bytes.find("C\xC3\xA9 G") + 3);  // the only space is inside the value
    // Keys are written in sorted order, so chordBlockSubsection comes before theme.
    EXPECT_LT(bytes.find("\"chordBlockSubsection\""), bytes.find("\"theme\""));
}

// Each case breaks one step of setting "theme" over an existing file and checks that the file
// on disk is still exactly the previous one and that the reply names the failure.
struct StoreFault {
    // Case label used in the failure output.
    char const* name;
    // Each fault names a call and which occurrence of that call fails.
    std::vector<Fault> faults;
    std::string message;
    // Set to false for rollback failures, where the old bytes cannot be relied on, so only the
    // absence of temporary files is checked.
    bool previousKept;
};

TEST_F(UserSettingsStore, FailedStepsOfASetKeepThePreviousFile) {
    ASSERT_TRUE(loadUserSettings(paths).ok);
    std::string const previous = *fileBytes(paths.path);
    std::string const rollbackFailed = "User settings installation failed and rollback could not be completed";
    // Calls of a set: lock, isRegularFile, read (the stored file); then the install:
    // isRegularFile, read (previous bytes), createDirectories, writeTemporary, rename,
    // syncDirectory, read (read-back); and the rollback: remove, writeTemporary, rename, syncDirectory.
    Fault const readBackDiffers{"read", 3, "", previous};
    // Second occurrences of writeTemporary, rename and syncDirectory fall inside the rollback, so
    // those cases also use readBackDiffers to reach it. The fsync case fails writeTemporary
    // because flushing happens inside that call.
    StoreFault const cases[] = {
        {"lock", {{"lock", 1, "Could not acquire user settings lock"}}, "Could not acquire user settings lock", true},
        {"folder", {{"createDirectories", 1, "Could not create user settings directory: x"}},
         "Could not create user settings directory: x", true},
        {"write", {{"writeTemporary", 1, "Could not write temporary user settings file"}},
         "Could not write temporary user settings file", true},
        {"fsync", {{"writeTemporary", 1, "Could not flush temporary user settings file"}},
         "Could not flush temporary user settings file", true},
        {"rename", {{"rename", 1, "Could not install user settings file"}}, "Could not install user settings file",
         true},
        {"folder fsync", {{"syncDirectory", 1, "Could not flush user settings directory"}},
         "Could not flush user settings directory", true},
        {"read-back differs", {readBackDiffers}, "User settings readback mismatch", true},
        {"read-back unreadable", {{"read", 3, "Could not open user settings file: x"}},
         "Could not open user settings file: x", true},
        {"rollback write", {readBackDiffers, {"writeTemporary", 2, "Could not write temporary user settings file"}},
         rollbackFailed, false},
        {"rollback rename", {readBackDiffers, {"rename", 2, "Could not install user settings file"}}, rollbackFailed,
         false},
        {"rollback folder fsync", {readBackDiffers, {"syncDirectory", 2, "Could not flush user settings directory"}},
         rollbackFailed, false},
    };
    for (auto const& c : cases) {
        // A new ScriptedFileSystem is built for each case, so occurrence counts start again from
        // one.
        ScriptedFileSystem files(makeNativeUserSettingsFileSystem(), c.faults);
        expectFailure(setUserSetting(paths, "theme", R"("arctic")", files), "user_settings_error", c.message);
        if (c.previousKept) {
            EXPECT_EQ(fileBytes(paths.path), previous) << c.name;
            // When the old file is kept, a plain load still accepts it.
            EXPECT_TRUE(loadUserSettings(paths).ok) << c.name;
        }
        // Neither the install temporary file nor the rollback temporary file may remain, whatever
        // step failed.
        EXPECT_FALSE(std::filesystem::exists(paths.path + ".tmp")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(paths.path + ".rollback.tmp")) << c.name;
        // Restores the previous bytes so the next case starts from the same file.
        writeFile(paths.path, previous);
    }
}

TEST_F(UserSettingsStore, FailedFirstWriteLeavesNoFile) {
    json other = userSettingsDefaults();
    other["theme"] = "arctic";
    // Calls of a first load: lock, isRegularFile (file), isRegularFile (legacy); the install:
    // isRegularFile, createDirectories, writeTemporary, rename, syncDirectory, read; then remove
    // (temporary), remove (new file), isRegularFile.
    Fault const readBackDiffers{"read", 1, "", other.dump()};
    ScriptedFileSystem removed(makeNativeUserSettingsFileSystem(), {readBackDiffers});
    expectFailure(loadUserSettings(paths, removed), "user_settings_load_error", "User settings readback mismatch");
    // After the mismatch, the newly created file is removed again.
    EXPECT_FALSE(std::filesystem::exists(paths.path));

    // The second remove is the one for the new file; when it fails, the message changes to say the
    // file could not be removed.
    ScriptedFileSystem stuck(makeNativeUserSettingsFileSystem(), {readBackDiffers, {"remove", 2, ""}});
    expectFailure(loadUserSettings(paths, stuck), "user_settings_load_error",
                  "User settings installation failed and new file could not be removed");

    // Cleans up the file the stuck case left behind.
    std::filesystem::remove(paths.path);
    // A file holding previewShortcuts needs migrating, so loading it goes through an install. A
    // failed rename must leave its bytes exactly as they were.
    writeFile(paths.path, R"({"previewShortcuts": 1})");
    ScriptedFileSystem failedMigration(makeNativeUserSettingsFileSystem(),
                                       {{"rename", 1, "Could not install user settings file"}});
    expectFailure(loadUserSettings(paths, failedMigration), "user_settings_load_error",
                  "Could not install user settings file");
    EXPECT_EQ(fileBytes(paths.path), R"({"previewShortcuts": 1})");
}

}  // namespace
}  // namespace tonquill::host
