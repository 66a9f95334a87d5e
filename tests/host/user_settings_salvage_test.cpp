// A settings file that is a JSON object but does not load as it is keeps every entry that
// validates: the salvage the page runs on, and the replacing write of the next change.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "host_test_support.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/user_settings_salvage.hpp"
#include "tonquill/host/user_settings_store.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::fileBytes;
using testing::writeFile;

class PartlyBadSettings : public testing::TemporaryHome {
protected:
    void SetUp() override {
        TemporaryHome::SetUp();
        paths = userSettingsPaths();
        ASSERT_TRUE(loadUserSettings(paths).ok);
        json const settings = chosen();
        for (auto const& [key, value] : settings.items()) {
            ASSERT_TRUE(setUserSetting(paths, key, value.dump()).ok) << key;
        }
        good = json::parse(*fileBytes(paths.path));
    }

    // Settings a user chose, none of them a default.
    static json chosen() {
        return {{"theme", "deep-ocean"},
                {"defaultVelocity", 90},
                {"defaultBootProgression", "Am F C G"},
                {"midiMappings", {{"nav_next", {{"type", "note"}, {"value", 40}}}}}};
    }

    std::string asideText() const {
        for (auto const& entry : std::filesystem::directory_iterator(supportFolder())) {
            std::string const name = entry.path().filename().string();
            if (name.rfind("Tonquill.user_settings.json.corrupt-", 0) == 0) return *fileBytes(entry.path().string());
        }
        return {};
    }

    UserSettingsPaths paths;
    json good;
};

TEST_F(PartlyBadSettings, KeepsEveryEntryThatValidates) {
    struct Case {
        char const* name;
        std::function<void(json&)> spoil;
        char const* loadMessage;
        std::vector<std::string> dropped;
        std::function<void(json&)> expectedChange;  // on the good settings
    };
    auto const none = [](json&) {};
    Case const cases[] = {
        {"a key of a newer version", [](json& s) { s["futureKey"] = true; }, "Unknown user setting key: futureKey",
         {"futureKey"}, none},
        {"one value out of range", [](json& s) { s["defaultVelocity"] = 500; }, "Invalid value for defaultVelocity",
         {"defaultVelocity"}, [](json& s) { s["defaultVelocity"] = 100; }},
        {"both a bad value and an unknown key",
         [](json& s) {
             s["theme"] = "dark";
             s["zzz"] = 1;
         },
         "Unknown user setting key: zzz", {"theme", "zzz"}, [](json& s) { s["theme"] = "ableton-12"; }},
        // Alone valid, together in conflict: the keyswitch octave gives way and a free one is chosen.
        {"keyswitch octave on the trigger notes",
         [](json& s) {
             s["gestureKeyswitchOctave"] = "7";
             s["futureKey"] = 1;
         },
         "Unknown user setting key: futureKey", {"futureKey", "gestureKeyswitchOctave"},
         [](json& s) { s["gestureKeyswitchOctave"] = "6"; }},
        {"legacy showIntervals beside chordBlockSubsection",
         [](json& s) {
             s["chordBlockSubsection"] = "gestureValues";
             s["showIntervals"] = true;
         },
         "User settings contain both showIntervals and chordBlockSubsection", {"showIntervals"},
         [](json& s) { s["chordBlockSubsection"] = "gestureValues"; }},
    };
    for (auto const& c : cases) {
        json spoilt = good;
        c.spoil(spoilt);
        std::string const spoiltText = spoilt.dump(2);
        writeFile(paths.path, spoiltText);

        // The load still refuses the file and leaves it as it is; its one read gives the salvage.
        std::optional<UserSettingsSalvage> salvage;
        auto const loaded = loadUserSettings(paths, &salvage);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.message, c.loadMessage) << c.name;
        EXPECT_EQ(fileBytes(paths.path), spoiltText) << c.name;

        json expected = good;
        c.expectedChange(expected);
        ASSERT_TRUE(salvage.has_value()) << c.name;
        EXPECT_EQ(salvage->loadMessage, c.loadMessage) << c.name;
        EXPECT_EQ(salvage->salvaged.droppedKeys, c.dropped) << c.name;
        EXPECT_EQ(salvage->salvaged.settings, expected) << c.name;
        EXPECT_EQ(fileBytes(paths.path), spoiltText) << c.name << ": a salvage writes nothing";

        // The next change keeps them all; the old text is set aside.
        std::optional<UserSettingsSalvage> told;
        auto const set = setUserSettingReplacingUnreadable(paths, "spellingPreference", R"("flats")", {}, &told);
        ASSERT_TRUE(set.ok) << c.name << ": " << set.message;
        expected["spellingPreference"] = "flats";
        EXPECT_EQ(json::parse(*fileBytes(paths.path)), expected) << c.name;
        ASSERT_TRUE(told.has_value()) << c.name;
        EXPECT_EQ(told->salvaged.droppedKeys, c.dropped) << c.name;
        EXPECT_EQ(asideText(), spoiltText) << c.name;
        EXPECT_TRUE(loadUserSettings(paths).ok) << c.name;

        std::filesystem::remove_all(supportFolder());
        writeFile(paths.path, good.dump());
    }
}

// What is not a JSON object, or loads as it is, has nothing to salvage; the replacing write of
// a file that is not an object starts from the defaults as before.
TEST_F(PartlyBadSettings, OnlyObjectsThatFailAreSalvaged) {
    std::optional<UserSettingsSalvage> salvage = UserSettingsSalvage{};
    EXPECT_TRUE(loadUserSettings(paths, &salvage).ok);
    EXPECT_FALSE(salvage.has_value());
    for (char const* text : {"[1, 2]", "{\"theme\": ", "\"theme\""}) {
        writeFile(paths.path, text);
        salvage = UserSettingsSalvage{};
        EXPECT_FALSE(loadUserSettings(paths, &salvage).ok) << text;
        EXPECT_FALSE(salvage.has_value()) << text;
        std::optional<UserSettingsSalvage> told;
        auto const set = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")", {}, &told);
        ASSERT_TRUE(set.ok) << text;
        EXPECT_FALSE(told.has_value()) << text;
        json expected = defaultUserSettings();
        expected["theme"] = "arctic";
        EXPECT_EQ(json::parse(set.settingsJson), expected) << text;
    }
}

// The salvage comes from the load's own read: one lock and one read of the file, so a stuck lock
// costs one wait and a file replaced in between cannot make the two disagree.
TEST_F(PartlyBadSettings, TheSalvageIsTheLoadsOwnRead) {
    auto memory = std::make_shared<MemoryFileSystem>();
    json spoilt = good;
    spoilt["futureKey"] = true;
    memory->files[paths.path] = spoilt.dump();
    testing::ScriptedFileSystem files(memory, {});

    std::optional<UserSettingsSalvage> salvage;
    EXPECT_FALSE(loadUserSettings(paths, files, &salvage).ok);
    ASSERT_TRUE(salvage.has_value());
    EXPECT_EQ(salvage->salvaged.droppedKeys, std::vector<std::string>{"futureKey"});
    EXPECT_EQ(salvage->salvaged.settings, good);
    auto const calls = [&](char const* operation) { return std::count(files.calls().begin(), files.calls().end(), operation); };
    EXPECT_EQ(calls("lock"), 1);
    EXPECT_EQ(calls("read"), 1);
}

}  // namespace
}  // namespace tonquill::host
