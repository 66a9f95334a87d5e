/*
 * Drives the rhythm preset library through a fixture that builds a fresh library in a temporary
 * home for every test. It covers creation, rename and update, refused payloads, migration of
 * schema 1 and 2 files to schema 3, and refused library files. A stored entry holds id, name,
 * lengthSteps, events and a revision hashed from its contents. The failure helper checks that a
 * refused load leaves the file bytes untouched.
 */
#include "tonquill/host/rhythm_preset_library.hpp"

#include <filesystem>

#include "host_test_support.hpp"
#include "tonquill/document/content_revision.hpp"
#include "tonquill/document/sha256.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::event;
using testing::fileBytes;
using testing::writeFile;

// The fixed IDs must pass ID validation, or load would refuse them as invalid entries.
std::string const kId1 = "11111111-1111-4111-8111-111111111111";
std::string const kId2 = "22222222-2222-4222-9222-222222222222";

class RhythmPresets : public testing::TemporaryHome {
protected:
    void SetUp() override {
        TemporaryHome::SetUp();
        library = makeRhythmPresetLibrary();
    }

    // Writes the given library, loads it and expects the load error code. Comparing the file
    // afterwards proves a refused library is neither migrated nor rewritten. The message is
    // returned for the caller to compare.
    std::string failure(json const& libraryJson) {
        writeFile(library->path(), libraryJson.dump());
        auto const result = library->load();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, "rhythm_preset_load_error");
        EXPECT_EQ(fileBytes(library->path()), libraryJson.dump());
        return result.message;
    }

    std::unique_ptr<PresetLibrary> library;
};

// Holds the same three events as the ordered list, out of order. Creation and migration store the
// ordered form: offset 0 before 4, and at offset 0 the bass event first.
json unorderedEvents() { return {event(4, 2, "top", 80), event(0, 4, "bass", 100), event(0, 2, "top", 90)}; }
json orderedEvents() { return {event(0, 4, "bass", 100), event(0, 2, "top", 90), event(4, 2, "top", 80)}; }

// Legacy entries have no lengthSteps field; migration gives them 16.
json legacyEntry(std::string const& id, std::string const& name, json const& events, std::string const& revision) {
    return {{"id", id}, {"name", name}, {"events", events}, {"revision", revision}};
}

TEST_F(RhythmPresets, CreatedPresetsAreCanonical) {
    auto const result = createRhythmPreset(*library, "t1", "Eight", 8, unorderedEvents().dump());
    ASSERT_TRUE(result.ok) << result.message;
    json const entry = json::parse(result.entryJson);
    EXPECT_EQ(entry.at("lengthSteps"), 8);
    EXPECT_EQ(entry.at("events"), orderedEvents());
    // The revision is the SHA-256 hex of an object with events, lengthSteps and name only. The id
    // is excluded. nlohmann's default object sorts keys, so the dump lists them in that order.
    json const hashed{{"events", orderedEvents()}, {"lengthSteps", 8}, {"name", "Eight"}};
    EXPECT_EQ(entry.at("revision"), sha256Hex(hashed.dump()));
    EXPECT_EQ(json::parse(library->load().libraryJson).at("presets")[0], entry);

    // Rename takes the current revision; because the name is hashed, the revision changes while
    // id, length and events stay.
    auto const renamed = library->rename("t2", entry.at("id"), entry.at("revision"), "Renamed");
    ASSERT_TRUE(renamed.ok);
    json const after = json::parse(renamed.entryJson);
    EXPECT_EQ(after.at("id"), entry.at("id"));
    EXPECT_EQ(after.at("lengthSteps"), 8);
    EXPECT_EQ(after.at("events"), entry.at("events"));
    EXPECT_EQ(after.at("revision"), rhythmPresetRevision("Renamed", 8, orderedEvents()));

    // The update must pass the revision returned by the rename, not the original one, which is now
    // stale.
    auto const updated = updateRhythmPreset(*library, "t3", entry.at("id"), after.at("revision"), "Renamed", 16,
                                            json::array().dump());
    ASSERT_TRUE(updated.ok) << updated.message;
    EXPECT_EQ(json::parse(updated.entryJson).at("lengthSteps"), 16);
}

TEST_F(RhythmPresets, RefusesBadPayloads) {
    struct Case {
        char const* payload;
        char const* message;
    };
    // lengthSteps must be an integer from 1 to 16. 16.0 is refused as a float, a string is
    // refused, and 4294967304 (2^32 + 8) is refused rather than read as 8. The payload must be an
    // object with exactly lengthSteps and events. An event at offset 2 lasting 3 ends at 5, past a
    // length of 4. Top events at 0–2 and 1–2 overlap.
    Case const cases[] = {
        {R"({"lengthSteps": 0, "events": []})", "Rhythm preset length is invalid"},
        {R"({"lengthSteps": 17, "events": []})", "Rhythm preset length is invalid"},
        {R"({"lengthSteps": 16.0, "events": []})", "Rhythm preset length is invalid"},
        {R"({"lengthSteps": 4294967304, "events": []})", "Rhythm preset length is invalid"},
        {R"({"lengthSteps": "8", "events": []})", "Rhythm preset length is invalid"},
        {R"({"lengthSteps": 8, "events": [], "name": "x"})", "Rhythm preset payload is invalid"},
        {R"({"lengthSteps": 8})", "Rhythm preset payload is invalid"},
        {R"([8, []])", "Rhythm preset payload is invalid"},
        {R"({"lengthSteps": 4, "events": [{"offset": 2, "duration": 3, "part": "top", "velocity": 90}]})",
         "Rhythm preset events event has invalid values"},
        {R"({"lengthSteps": 4, "events": {}})", "Rhythm preset events must be an array of at most 48 events"},
        {R"({"lengthSteps": 4, "events": [{"offset": 0, "duration": 2, "part": "top", "velocity": 90},
                                          {"offset": 1, "duration": 1, "part": "top", "velocity": 90}]})",
         "Rhythm preset events contains overlapping top events"},
    };
    // Each create gets its own transaction ID.
    int transaction = 0;
    for (auto const& c : cases) {
        auto const result = library->create("t" + std::to_string(++transaction), "Name", c.payload);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, "rhythm_preset_create_error") << c.payload;
        EXPECT_EQ(result.message, c.message) << c.payload;
    }
    // None of the refused creates may create the library file.
    EXPECT_FALSE(std::filesystem::exists(library->path()));

    // Events that are not JSON give the parser's own message.
    auto const notJson = createRhythmPreset(*library, "x", "Name", 8, "[");
    EXPECT_EQ(notJson.code, "rhythm_preset_create_error");
    EXPECT_NE(notJson.message.find("parse error"), std::string::npos);
    auto const notJsonUpdate = updateRhythmPreset(*library, "y", kId1, std::string(64, 'a'), "Name", 8, "[");
    EXPECT_EQ(notJsonUpdate.code, "rhythm_preset_update_error");
    // The payload keys come out sorted, whatever order the arguments take.
    EXPECT_EQ(makeRhythmPresetPayload(4, "[]"), R"({"events":[],"lengthSteps":4})");
}

// Loading a schema 1 file migrates it to schema 3. Migration sorts the events, adds lengthSteps
// 16, recomputes the revision over name, length and events, and writes the result back.
TEST_F(RhythmPresets, MigratesSchemasOneAndTwo) {
    json const v1{{"schemaVersion", 1},
                  {"presets", json::array({legacyEntry(kId1, "Old", unorderedEvents(), legacyRhythmPresetRevision(orderedEvents()))})}};
    writeFile(library->path(), v1.dump());
    auto const loaded = library->load();
    ASSERT_TRUE(loaded.ok) << loaded.message;
    json const expected{{"schemaVersion", 3},
                        {"presets",
                         {{{"id", kId1},
                           {"name", "Old"},
                           {"lengthSteps", 16},
                           {"events", orderedEvents()},
                           {"revision", rhythmPresetRevision("Old", 16, orderedEvents())}}}}};
    EXPECT_EQ(json::parse(loaded.libraryJson), expected);
    EXPECT_EQ(fileBytes(library->path()), expected.dump());

    // The page's old revision no longer matches once the file is migrated.
    writeFile(library->path(), v1.dump());
    // The rename loads first, and that load migrates the file, so the legacy revision now
    // conflicts.
    auto const stale = library->rename("t1", kId1, legacyRhythmPresetRevision(orderedEvents()), "New");
    EXPECT_EQ(stale.code, "rhythm_preset_revision_conflict");

    // A schema 2 revision covers name and events, and migration accepts it the same way.
    json const v2{{"schemaVersion", 2},
                  {"presets",
                   {legacyEntry(kId2, "Two", orderedEvents(), legacyNamedRhythmPresetRevision("Two", orderedEvents()))}}};
    writeFile(library->path(), v2.dump());
    auto const loadedV2 = library->load();
    ASSERT_TRUE(loadedV2.ok) << loadedV2.message;
    EXPECT_EQ(json::parse(loadedV2.libraryJson).at("presets")[0].at("lengthSteps"), 16);
}

TEST_F(RhythmPresets, RefusedLibraries) {
    std::string const revision = rhythmPresetRevision("A", 8, orderedEvents());
    json const good{{"id", kId1}, {"name", "A"}, {"revision", revision}, {"lengthSteps", 8}, {"events", orderedEvents()}};
    auto library3 = [](json presets) { return json{{"schemaVersion", 3}, {"presets", std::move(presets)}}; };
    auto with = [&](char const* key, json value) {
        json entry = good;
        entry[key] = std::move(value);
        return entry;
    };
    // An uppercase copy of a valid revision tests the format check apart from the hash check.
    std::string upper = revision;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // Only an integer schema version is supported: 4, a missing version, 3.0 and 4294967299 (2^32
    // + 3) are all refused. A string version fails inside the JSON library with its type error.
    EXPECT_EQ(failure(json{{"schemaVersion", 4}, {"presets", json::array()}}),
              "Rhythm preset library has an unsupported schema");
    EXPECT_EQ(failure(json{{"presets", json::array()}}), "Rhythm preset library has an unsupported schema");
    EXPECT_EQ(failure(json{{"schemaVersion", 3.0}, {"presets", json::array()}}),
              "Rhythm preset library has an unsupported schema");
    EXPECT_EQ(failure(json{{"schemaVersion", 4294967299u}, {"presets", json::array()}}),
              "Rhythm preset library has an unsupported schema");
    EXPECT_NE(failure(json{{"schemaVersion", "3"}, {"presets", json::array()}}).find("type must be number"),
              std::string::npos);
    // An unknown key, a malformed id or a non-string name each make the whole library invalid.
    EXPECT_EQ(failure(library3(json::array({with("extra", 1)}))), "Rhythm preset library contains an invalid entry");
    EXPECT_EQ(failure(library3(json::array({with("id", "not-an-id")}))), "Rhythm preset library contains an invalid entry");
    EXPECT_EQ(failure(library3(json::array({with("name", 5)}))), "Rhythm preset library contains an invalid entry");
    EXPECT_EQ(failure(library3(json::array({good, good}))), "Rhythm preset library contains duplicate IDs");
    // Stored names must already be canonical; load does not trim them.
    EXPECT_EQ(failure(library3(json::array({with("name", " A")}))), "Rhythm preset name is not canonical");
    // The control-character message from canonicalPresetName passes through unchanged.
    EXPECT_EQ(failure(library3(json::array({with("name", "\x01")}))), "Preset name cannot contain control characters");
    EXPECT_EQ(failure(library3(json::array({with("lengthSteps", 17)}))), "Rhythm preset length is invalid");
    EXPECT_EQ(failure(library3(json::array({with("revision", upper)}))), "Rhythm preset library contains an invalid revision");
    // A well-formed revision that does not match the hash of the contents is refused.
    EXPECT_EQ(failure(library3(json::array({with("revision", std::string(64, 'a'))}))),
              "Rhythm preset revision does not match its contents");
    // The unaltered entry loads, so each failure above comes from its one changed field.
    writeFile(library->path(), library3(json::array({good})).dump());
    EXPECT_TRUE(library->load().ok);

    json const wrongV1{{"schemaVersion", 1},
                       {"presets", json::array({legacyEntry(kId1, "Old", orderedEvents(), std::string(64, 'a'))})}};
    EXPECT_EQ(failure(wrongV1), "Rhythm preset legacy revision does not match its contents");
    // Schema 2 revisions cover the name too; a schema 1 revision does not pass there.
    json const wrongV2{{"schemaVersion", 2},
                       {"presets", json::array({legacyEntry(kId1, "Old", orderedEvents(), legacyRhythmPresetRevision(orderedEvents()))})}};
    EXPECT_EQ(failure(wrongV2), "Rhythm preset legacy revision does not match its contents");
    // An entry already in schema 3 shape, with lengthSteps, is refused inside a schema 2 file.
    json const badLegacy{{"schemaVersion", 2}, {"presets", json::array({good})}};
    EXPECT_EQ(failure(badLegacy), "Rhythm preset library contains an invalid legacy entry");
}

}  // namespace
}  // namespace tonquill::host
