// A settings file that is a JSON object but does not load as it is keeps every entry that
// validates: the salvage the page runs on, and the replacing write of the next change.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host_test_support.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/user_settings_salvage.hpp"
#include "tonquill/host/user_settings_store.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::Fault;
using testing::fileBytes;
using testing::ScriptedFileSystem;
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

    static json note(int value) { return {{"type", "note"}, {"value", value}}; }
    static json cc(int value) { return {{"type", "cc"}, {"value", value}}; }
    static json fiveMappings() {
        return {{"nav_prev", cc(1)},  {"nav_next", note(40)}, {"tab_prev", cc(2)},
                {"tab_next", cc(3)}, {"regenerate_progression", note(41)}};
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
        // Inside an entry, what validates is kept and each dropped member is named.
        {"an unknown MIDI command among five mappings",
         [](json& s) {
             s["midiMappings"] = fiveMappings();
             s["midiMappings"]["someCommand"] = cc(6);
         },
         "Unknown MIDI mapping command: someCommand", {"midiMappings.someCommand"},
         [](json& s) { s["midiMappings"] = fiveMappings(); }},
        {"clashing and broken mappings",
         [](json& s) {
             s["midiMappings"] = {{"nav_next", note(40)}, {"nav_prev", note(40)}, {"tab_next", cc(300)},
                                  {"tab_prev", {{"type", "cc"}}}, {"regenerate_progression", cc(1)}};
         },
         "Conflicting MIDI mappings",
         {"midiMappings.nav_prev", "midiMappings.tab_next", "midiMappings.tab_prev"},
         [](json& s) { s["midiMappings"] = {{"nav_next", note(40)}, {"regenerate_progression", cc(1)}}; }},
        {"a new member in gestureRandomize",
         [](json& s) {
             s["gestureRandomize"] = {{"scope", "all"}, {"order", false}, {"velocity", true}, {"keepFirst", true},
                                      {"keepLast", false}, {"swing", 0.5}};
         },
         "Invalid gesture randomize setting for gestureRandomize", {"gestureRandomize.swing"},
         [](json& s) {
             s["gestureRandomize"] = {{"scope", "all"}, {"order", false}, {"velocity", true}, {"keepFirst", true},
                                      {"keepLast", false}};
         }},
        {"a bad and a missing member in patternRandomize",
         [](json& s) { s["patternRandomize"] = {{"resolution", 3}, {"velocityMinimum", 30}, {"perLane", false}}; },
         "Invalid pattern randomize setting for patternRandomize",
         {"patternRandomize.randomizeEvents", "patternRandomize.randomizeVelocities", "patternRandomize.resolution",
          "patternRandomize.velocityMaximum"},
         [](json& s) {
             s["patternRandomize"]["velocityMinimum"] = 30;
             s["patternRandomize"]["perLane"] = false;
         }},
        // Members valid alone that fail together, and an entry that is no object, cost the entry.
        {"a minimum above the maximum",
         [](json& s) { s["patternRandomize"] = {{"velocityMinimum", 90}, {"velocityMaximum", 60}, {"new", 1}}; },
         "Invalid pattern randomize setting for patternRandomize", {"patternRandomize"}, none},
        {"no object", [](json& s) { s["gestureRandomize"] = "all"; },
         "Invalid gesture randomize setting for gestureRandomize", {"gestureRandomize"}, none},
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

// A randomize entry missing one member loads with that member at its default, and the member is
// named as a dropped one is; the load's message stays the entry's.
TEST_F(PartlyBadSettings, AMissingRandomizeMemberIsNamed) {
    json const gesture{{"scope", "all"}, {"order", false}, {"velocity", true}, {"keepFirst", true}, {"keepLast", true}};
    json const pattern{{"randomizeEvents", false}, {"perLane", false},        {"randomizeVelocities", false},
                       {"resolution", 8},          {"velocityMinimum", 20},   {"velocityMaximum", 90}};
    struct Case {
        char const* key;
        char const* member;
        json fallback;  // the member's default
        char const* named;
    };
    Case const cases[] = {
        {"gestureRandomize", "scope", "slot", "gestureRandomize.scope"},
        {"gestureRandomize", "order", true, "gestureRandomize.order"},
        {"gestureRandomize", "velocity", false, "gestureRandomize.velocity"},
        {"gestureRandomize", "keepFirst", false, "gestureRandomize.keepFirst"},
        {"gestureRandomize", "keepLast", false, "gestureRandomize.keepLast"},
        {"patternRandomize", "randomizeEvents", true, "patternRandomize.randomizeEvents"},
        {"patternRandomize", "perLane", true, "patternRandomize.perLane"},
        {"patternRandomize", "randomizeVelocities", true, "patternRandomize.randomizeVelocities"},
        {"patternRandomize", "resolution", 16, "patternRandomize.resolution"},
        {"patternRandomize", "velocityMinimum", 50, "patternRandomize.velocityMinimum"},
        {"patternRandomize", "velocityMaximum", 100, "patternRandomize.velocityMaximum"},
    };
    json chosenEntries = good;
    chosenEntries["gestureRandomize"] = gesture;
    chosenEntries["patternRandomize"] = pattern;
    for (auto const& c : cases) {
        json spoilt = chosenEntries;
        spoilt[c.key].erase(c.member);
        writeFile(paths.path, spoilt.dump());

        std::optional<UserSettingsSalvage> salvage;
        auto const loaded = loadUserSettings(paths, &salvage);
        EXPECT_FALSE(loaded.ok) << c.named;
        std::string const kind = c.key == std::string("gestureRandomize") ? "gesture" : "pattern";
        EXPECT_EQ(loaded.message, "Invalid " + kind + " randomize setting for " + c.key) << c.named;
        ASSERT_TRUE(salvage.has_value()) << c.named;
        EXPECT_EQ(salvage->salvaged.droppedKeys, std::vector<std::string>{c.named}) << c.named;
        json expected = chosenEntries;
        expected[c.key][c.member] = c.fallback;
        EXPECT_EQ(salvage->salvaged.settings, expected) << c.named;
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

// A file nested past the requests' bound is a file that does not parse, at any size under the read
// limit: the load refuses it as it is and salvages nothing, and the next change replaces it.
TEST_F(PartlyBadSettings, NestingPastTheBoundIsAFileThatDoesNotParse) {
    auto const nested = [](std::size_t depth, std::string const& open, std::string const& close) {
        std::string text = R"({"futureKey":)";
        for (std::size_t i = 1; i < depth; ++i) text += open;
        text += "0";
        for (std::size_t i = 1; i < depth; ++i) text += close;
        return text + "}";
    };
    std::string const tooDeep = "nesting deeper than 512 levels";
    struct Case {
        char const* name;
        std::string text;
        std::string loadMessage;
        bool salvaged;
    };
    Case const cases[] = {
        {"at the bound", nested(512, "[", "]"), "Unknown user setting key: futureKey", true},
        {"one past it", nested(513, "[", "]"), tooDeep, false},
        {"300 KB of arrays under one key", nested(150000, "[", "]"), tooDeep, false},
        {"objects", nested(100000, R"({"a":)", "}"), tooDeep, false},
    };
    for (auto const& c : cases) {
        json spoilt = good;
        std::string const text = c.salvaged ? c.text.substr(0, c.text.size() - 1) + "," + spoilt.dump().substr(1)
                                            : c.text;
        writeFile(paths.path, text);
        std::optional<UserSettingsSalvage> salvage;
        auto const loaded = loadUserSettings(paths, &salvage);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_EQ(loaded.code, "user_settings_load_error") << c.name;
        EXPECT_EQ(loaded.message, c.loadMessage) << c.name;
        EXPECT_EQ(salvage.has_value(), c.salvaged) << c.name;
        EXPECT_EQ(fileBytes(paths.path), text) << c.name;

        auto const set = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")");
        ASSERT_TRUE(set.ok) << c.name << ": " << set.message;
        json expected = c.salvaged ? good : defaultUserSettings();
        expected["theme"] = "arctic";
        EXPECT_EQ(json::parse(set.settingsJson), expected) << c.name;
        EXPECT_EQ(asideText(), text) << c.name;
        std::filesystem::remove_all(supportFolder());
        writeFile(paths.path, good.dump());
    }
    // A value to set is held to the same bound.
    auto const deepValue = setUserSetting(paths, "theme", std::string(600, '[') + std::string(600, ']'));
    EXPECT_EQ(deepValue.code, "user_settings_error");
    EXPECT_EQ(deepValue.message, tooDeep);
}

// The in-memory port, a snapshot of its files taken after every step that changes them, as a
// crash right after that step would leave them; hard links can be switched off.
class StepSnapshots final : public PresetFileSystem {
public:
    explicit StepSnapshots(bool hardLinks) : m_hardLinks(hardLinks) {}

    bool isRegularFile(std::string const& path) override { return memory.isRegularFile(path); }
    void createDirectories(std::string const& path) override { memory.createDirectories(path); }
    void remove(std::string const& path) override {
        memory.remove(path);
        snap("remove " + path);
    }
    std::string read(std::string const& path) override { return memory.read(path); }
    void writeTemporary(std::string const& path, std::string const& contents) override {
        memory.writeTemporary(path, contents);
        snap("write " + path);
    }
    void rename(std::string const& from, std::string const& to) override {
        memory.rename(from, to);
        snap("rename " + from + " to " + to);
    }
    void link(std::string const& from, std::string const& to) override {
        if (!m_hardLinks) throw std::runtime_error("Could not link user settings file");
        memory.link(from, to);
        snap("link " + from + " to " + to);
    }
    void syncDirectory(std::string const& path) override { snap("sync " + path); }
    std::unique_ptr<PresetFileLock> lock(std::string const& lockPath) override { return memory.lock(lockPath); }

    MemoryFileSystem memory;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> after;

private:
    void snap(std::string step) { after.emplace_back(std::move(step), memory.files); }

    bool m_hardLinks;
};

// A change to a partly bad file, stopped after each of its steps: the settings file is always
// there, and every setting is in it or in the kept old text beside it.
TEST_F(PartlyBadSettings, AChangeStoppedAtAnyStepLosesNoSetting) {
    json spoilt = good;
    spoilt["futureKey"] = true;
    std::string const old = spoilt.dump(2);
    json expected = good;
    expected["spellingPreference"] = "flats";
    std::string const asidePrefix = paths.path + ".corrupt-";
    for (bool const hardLinks : {true, false}) {
        StepSnapshots files(hardLinks);
        files.memory.files[paths.path] = old;
        auto const set = setUserSettingReplacingUnreadable(paths, "spellingPreference", R"("flats")", files);
        ASSERT_TRUE(set.ok) << set.message;
        ASSERT_GE(files.after.size(), 4U);
        for (auto const& [step, state] : files.after) {
            auto const settings = state.find(paths.path);
            ASSERT_NE(settings, state.end()) << hardLinks << ", after " << step << ": no settings file";
            bool const oldKept = std::any_of(state.begin(), state.end(), [&](auto const& file) {
                return file.first.rfind(asidePrefix, 0) == 0 && file.second == old;
            });
            bool const newInPlace = settings->second != old && json::parse(settings->second) == expected;
            EXPECT_TRUE(settings->second == old || (newInPlace && oldKept)) << hardLinks << ", after " << step;
        }
        EXPECT_EQ(json::parse(files.memory.files.at(paths.path)), expected) << hardLinks;
        auto const aside = files.memory.files.lower_bound(asidePrefix);
        ASSERT_NE(aside, files.memory.files.end());
        EXPECT_EQ(aside->first.rfind(asidePrefix, 0), 0U) << aside->first;
        EXPECT_EQ(aside->second, old) << hardLinks;
    }
}

// A change to a partly bad file that fails at any step leaves the file as it was, without a
// second name; one whose old file cannot be put back leaves the old text kept.
TEST_F(PartlyBadSettings, AFailedChangeLeavesThePartlyBadFileAsItWas) {
    json spoilt = good;
    spoilt["futureKey"] = true;
    std::string const old = spoilt.dump(2);
    std::string const rollbackFailed = "User settings installation failed and rollback could not be completed";
    // Calls: lock, isRegularFile, read (the file's salvage), isRegularFile (free aside names), then
    // the install: isRegularFile, createDirectories, writeTemporary, link (else read and
    // writeTemporary), syncDirectory, rename, syncDirectory, read (read-back); on a failure after
    // the rename: rename (the kept file back), syncDirectory.
    Fault const readBackDiffers{"read", 2, "", good.dump()};
    struct Case {
        char const* name;
        std::vector<Fault> faults;
        std::string message;
        bool oldKept;
    };
    Case const cases[] = {
        {"write", {{"writeTemporary", 1, "Could not write temporary user settings file"}},
         "Could not write temporary user settings file", false},
        {"link and copy",
         {{"link", 1, "Could not link user settings file"},
          {"writeTemporary", 2, "Could not create temporary user settings file"}},
         "Could not create temporary user settings file", false},
        {"folder flush after the link", {{"syncDirectory", 1, "Could not flush user settings directory"}},
         "Could not flush user settings directory", false},
        {"rename", {{"rename", 1, "Could not install user settings file"}}, "Could not install user settings file",
         false},
        {"read-back differs", {readBackDiffers}, "User settings readback mismatch", false},
        {"the kept file cannot be put back", {readBackDiffers, {"rename", 2, "Could not install user settings file"}},
         rollbackFailed, true},
    };
    for (auto const& c : cases) {
        writeFile(paths.path, old);
        ScriptedFileSystem files(makeNativeUserSettingsFileSystem(), c.faults);
        auto const result = setUserSettingReplacingUnreadable(paths, "theme", R"("arctic")", files);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.code, "user_settings_error") << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_EQ(asideText(), c.oldKept ? old : "") << c.name;
        if (!c.oldKept) {
            EXPECT_EQ(fileBytes(paths.path), old) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(paths.path + ".tmp")) << c.name;
        std::filesystem::remove_all(supportFolder());
    }
}

}  // namespace
}  // namespace tonquill::host
