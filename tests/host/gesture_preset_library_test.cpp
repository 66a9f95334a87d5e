/*
 * Tests the gesture kind of preset library against a throw-away HOME. A create trims the name and
 * stores an entry whose revision is the SHA-256 hex of the canonical name and gesture. A rename
 * keeps the id and gesture but recomputes that revision. Gestures the library cannot store are
 * refused without creating the file. Stored libraries that break the schema, ID uniqueness, the
 * entry's member set, name form, Advanced mode or revision are refused by both load and remove,
 * and their bytes are left exactly as written.
 */
#include "tonquill/host/gesture_preset_library.hpp"

#include <filesystem>

#include "host_test_support.hpp"
#include "tonquill/document/content_revision.hpp"
#include "tonquill/document/sha256.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::advancedGesture;
using testing::fileBytes;
using testing::writeFile;

// Each test gets its own temporary HOME, and a library whose path is resolved from it.
class GesturePresets : public testing::TemporaryHome {
protected:
    void SetUp() override {
        TemporaryHome::SetUp();
        library = makeGesturePresetLibrary();
    }

    std::unique_ptr<PresetLibrary> library;
};

TEST_F(GesturePresets, CreateAndRename) {
    EXPECT_EQ(library->path(), home + "/Library/Application Support/Tonquill/gesture_presets.json");
    json const gesture = advancedGesture();
    // The leading and trailing spaces are trimmed before storing, so the entry's name is "Soft
    // strum".
    auto const result = library->create("t1", " Soft strum ", gesture.dump());
    ASSERT_TRUE(result.ok) << result.message;
    json const entry = json::parse(result.entryJson);
    EXPECT_EQ(entry.at("name"), "Soft strum");
    EXPECT_EQ(entry.at("gesture"), gesture);
    // The revision hashes the compact dump of an object with "name" and "payload" keys; nlohmann
    // sorts object keys, so the hashed text begins {"name":"Soft strum","payload":...}.
    EXPECT_EQ(entry.at("revision"), sha256Hex(json{{"name", "Soft strum"}, {"payload", gesture}}.dump()));
    // A first create writes the whole file: schema version 1 holding just this entry. The
    // comparison is on parsed JSON, so whitespace and key order in the file are not checked here.
    EXPECT_EQ(json::parse(*fileBytes(library->path())),
              (json{{"schemaVersion", 1}, {"presets", {entry}}}));

    // A rename must quote the entry's current id and revision, and it spends a fresh transaction
    // id.
    auto const renamed = library->rename("t2", entry.at("id"), entry.at("revision"), "Hard strum");
    ASSERT_TRUE(renamed.ok);
    json const after = json::parse(renamed.entryJson);
    EXPECT_EQ(after.at("id"), entry.at("id"));
    EXPECT_EQ(after.at("gesture"), gesture);
    EXPECT_EQ(after.at("revision"), presetRevision("Hard strum", gesture));
}

TEST_F(GesturePresets, RefusesGesturesItCannotStore) {
    json off = advancedGesture();
    // Any attack mode other than "advanced" gets its own message; the other three cases share the
    // generic one.
    off["attack"]["mode"] = "off";
    json quiet = advancedGesture();
    // Velocity 0 and 128 are both refused, on either side of the 96 that advancedGesture uses.
    quiet["velocity"] = 0;
    json loud = advancedGesture();
    loud["velocity"] = 128;
    json extra = advancedGesture();
    // An extra member is refused even when its value is null, so the gesture's member set is
    // closed.
    extra["presetId"] = nullptr;
    struct Case {
        json gesture;
        char const* message;
    };
    Case const cases[] = {{off, "Gesture presets must use Advanced mode"},
                          {quiet, "Gesture preset is invalid"},
                          {loud, "Gesture preset is invalid"},
                          {extra, "Gesture preset is invalid"}};
    // Each case spends a fresh transaction id; a reused one would be refused before the gesture is
    // checked.
    int transaction = 0;
    for (auto const& c : cases) {
        auto const result = library->create("t" + std::to_string(++transaction), "Name", c.gesture.dump());
        EXPECT_EQ(result.code, "gesture_preset_create_error");
        EXPECT_EQ(result.message, c.message);
    }
    // A payload that is not JSON also yields the create error code; its message is not checked.
    EXPECT_EQ(library->create("not json", "Name", "{").code, "gesture_preset_create_error");
    // None of the refused creates wrote the library file.
    EXPECT_FALSE(std::filesystem::exists(library->path()));
}

TEST_F(GesturePresets, RefusedLibraries) {
    // Every entry built below shares this id, so two copies of one entry collide as duplicates.
    std::string const id = "11111111-1111-4111-8111-111111111111";
    json const gesture = advancedGesture();
    std::string const revision = presetRevision("A", gesture);
    std::string upper = revision;
    // Same digest, upper-cased: it is refused as a mismatch, so the stored revision must match the
    // lowercase hex exactly.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Builds a raw stored file. The schema is a json parameter so a case can store 1.0 instead of
    // the integer 1.
    auto stored = [&](json presets, json schema = 1) {
        return json{{"schemaVersion", std::move(schema)}, {"presets", std::move(presets)}};
    };
    auto entry = [&](json name, json rev, json g) {
        return json{{"id", id}, {"name", std::move(name)}, {"revision", std::move(rev)}, {"gesture", std::move(g)}};
    };
    json off = gesture;
    off["attack"]["mode"] = "off";
    json extraMember = entry("A", revision, gesture);
    // An unknown member on an entry makes the whole library invalid.
    extraMember["note"] = "";
    struct Case {
        json file;
        char const* message;
    };
    Case const cases[] = {
        {stored(json::array(), 2), "Gesture preset library has an unsupported schema"},
        {stored(json::array(), 1.0), "Gesture preset library has an unsupported schema"},
        {stored(json::array({entry("A", revision, gesture), entry("A", revision, gesture)})),
         "Gesture preset library contains duplicate IDs"},
        {stored(json::array({extraMember})), "Gesture preset library contains an invalid entry"},
        {stored(json::array({entry(1, revision, gesture)})), "Gesture preset library contains an invalid entry"},
        {stored(json::array({entry("A ", revision, gesture)})), "Gesture preset name is not canonical"},
        {stored(json::array({entry("A", revision, off)})), "Gesture presets must use Advanced mode"},
        {stored(json::array({entry("A", upper, gesture)})), "Gesture preset revision does not match its contents"},
        {stored(json::array({entry("A", presetRevision("B", gesture), gesture)})),
         "Gesture preset revision does not match its contents"},
    };
    // Each case writes the raw file, then tries both a load and an edit.
    for (auto const& c : cases) {
        writeFile(library->path(), c.file.dump());
        // The case index gives each remove a distinct transaction id, so the id is never refused
        // as reused.
        std::string const transactionId = "refused-" + std::to_string(&c - cases);
        // A remove must read and validate the whole library before looking for its entry, so it
        // reports the same message as load.
        for (auto const& result : {library->load(), library->remove(transactionId, id, revision)}) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message, c.message) << c.file.dump();
        }
        // Neither the refused load nor the refused remove rewrote or repaired the file.
        EXPECT_EQ(fileBytes(library->path()), c.file.dump());
    }
    // The same entry with unaltered fields loads, so each failure above came from the one field
    // changed.
    writeFile(library->path(), stored(json::array({entry("A", revision, gesture)})).dump());
    EXPECT_TRUE(library->load().ok);
}

}  // namespace
}  // namespace tonquill::host
