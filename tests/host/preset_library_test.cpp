/*
 * Tests the shared preset library engine, mostly through the rhythm kind, on a temporary HOME and
 * on in-memory or scripted ports. It covers empty loads, appends and id-and-revision checks on
 * edits. It also covers transaction-id memory, the 256-entry cap, and libraries that are refused
 * or rewritten in canonical form. Parameterised fault tests script each filesystem step of a
 * commit for both kinds. They check that a failure leaves the previous file, or no file, and that
 * the reply names the step or the failed rollback. A forked two-process test checks that
 * lock-serialised writers fill the library without losing entries.
 */
#include "tonquill/host/preset_library.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "host_test_support.hpp"
#include "tonquill/host/gesture_preset_library.hpp"
#include "tonquill/host/memory_file_system.hpp"
#include "tonquill/host/native_file_system.hpp"
#include "tonquill/host/rhythm_preset_library.hpp"

namespace tonquill::host {
namespace {

using nlohmann::json;
using testing::event;
using testing::Fault;
using testing::fileBytes;
using testing::ScriptedFileSystem;
using testing::writeFile;

std::string const kStaleRevision(64, '0');

// An 8-step payload with two events, given in ascending offset order.
std::string rhythmPayload() {
    return json{{"lengthSteps", 8}, {"events", {event(0, 2, "bass", 100), event(4, 2, "top", 80)}}}.dump();
}

// A failed reply carries neither library nor entry JSON.
void expectFailure(PresetLibraryResult const& result, std::string const& code, std::string const& message) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.message, message);
    EXPECT_TRUE(result.libraryJson.empty());
    EXPECT_TRUE(result.entryJson.empty());
}

class PresetLibraryEngine : public testing::TemporaryHome {
protected:
    void SetUp() override {
        TemporaryHome::SetUp();
        library = makeRhythmPresetLibrary();
        path = library->path();
    }

    // Creates a preset with the standard payload and returns the stored entry. It uses EXPECT, so
    // the caller keeps going after a failure.
    json created(std::string const& transactionId, std::string const& name) {
        auto const result = library->create(transactionId, name, rhythmPayload());
        EXPECT_TRUE(result.ok) << result.message;
        return json::parse(result.entryJson);
    }

    std::unique_ptr<PresetLibrary> library;
    std::string path;
};

// Loading creates the lock file but not the library file, so load takes the lock without writing.
TEST_F(PresetLibraryEngine, MissingFileLoadsEmptyWithoutWriting) {
    EXPECT_EQ(path, home + "/Library/Application Support/Tonquill/rhythm_presets.json");
    auto const result = library->load();
    ASSERT_TRUE(result.ok);
    // The empty library is the compact dump with sorted keys, at schema version 3 for the rhythm
    // kind.
    EXPECT_EQ(result.libraryJson, R"({"presets":[],"schemaVersion":3})");
    EXPECT_TRUE(result.entryJson.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
}

TEST_F(PresetLibraryEngine, CreateAppendsAndStoresWhatItReturns) {
    // The stored file's bytes equal libraryJson exactly, so the reply is the file's text.
    auto const result = library->create("t1", "  Backbeat ", rhythmPayload());
    ASSERT_TRUE(result.ok) << result.message;
    json const entry = json::parse(result.entryJson);
    EXPECT_EQ(entry.at("name"), "Backbeat");
    EXPECT_EQ(fileBytes(path), result.libraryJson);
    json const second = created("t2", "Second");
    json const stored = json::parse(*fileBytes(path));
    ASSERT_EQ(stored.at("presets").size(), 2u);
    EXPECT_EQ(stored.at("presets")[0], entry);
    EXPECT_EQ(stored.at("presets")[1], second);
    // Each create mints a new id; the new entry is appended after the existing ones.
    EXPECT_NE(entry.at("id"), second.at("id"));
}

TEST_F(PresetLibraryEngine, EditsCheckIdRevisionAndPresence) {
    json const entry = created("t1", "Groove");
    std::string const id = entry.at("id");
    std::string const revision = entry.at("revision");
    std::string upperId = id;
    for (char& c : upperId) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string upperRevision = revision;
    for (char& c : upperRevision) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A well-formed lowercase id that is not in the library, so the request gets past format
    // checks to the lookup.
    std::string const missingId = "01234567-89ab-4def-8123-456789abcdef";

    // Both the id and the revision are checked for form before lookup, and upper-case hex is
    // refused for each.
    expectFailure(library->rename("r1", upperId, revision, "X"), "rhythm_preset_id_invalid", "Rhythm preset ID is invalid");
    expectFailure(library->rename("r2", id, upperRevision, "X"), "rhythm_preset_revision_invalid",
                  "Rhythm preset revision is invalid");
    expectFailure(library->update("r3", missingId, revision, "X", rhythmPayload()), "rhythm_preset_not_found",
                  "Rhythm preset no longer exists");
    expectFailure(library->remove("r4", id, kStaleRevision), "rhythm_preset_revision_conflict",
                  "Rhythm preset changed in another device instance");
    expectFailure(library->rename("r5", id, revision, "a\tb"), "rhythm_preset_rename_error",
                  "Preset name cannot contain control characters");
    // The text of a JSON parse error is not fixed here, only that a second identical request (with
    // its own id) gets the same message.
    expectFailure(library->update("r6", id, revision, "X", "{"), "rhythm_preset_update_error",
                  library->update("r7", id, revision, "X", "{").message);

    // Renaming to a name that trims to the current one returns the entry unchanged, revision
    // included, since the revision depends only on name and payload.
    auto const renamedSame = library->rename("r8", id, revision, " Groove ");
    ASSERT_TRUE(renamedSame.ok);
    EXPECT_EQ(json::parse(renamedSame.entryJson), entry);

    // Even with the same payload, the update changes the name, so the revision changes.
    auto const updated = library->update("r9", id, revision, "Groove 2", rhythmPayload());
    ASSERT_TRUE(updated.ok) << updated.message;
    json const newEntry = json::parse(updated.entryJson);
    EXPECT_EQ(newEntry.at("id"), id);
    EXPECT_NE(newEntry.at("revision"), revision);
    // The revision from before the update now conflicts.
    expectFailure(library->remove("r10", id, revision), "rhythm_preset_revision_conflict",
                  "Rhythm preset changed in another device instance");

    // A second preset, so the removal below leaves exactly one.
    created("t2", "Other");
    auto const removed = library->remove("r11", id, newEntry.at("revision"));
    ASSERT_TRUE(removed.ok);
    // A remove returns the remaining library but no entry.
    EXPECT_TRUE(removed.entryJson.empty());
    json const left = json::parse(removed.libraryJson);
    ASSERT_EQ(left.at("presets").size(), 1u);
    EXPECT_EQ(left.at("presets")[0].at("name"), "Other");
    EXPECT_EQ(fileBytes(path), removed.libraryJson);
}

TEST_F(PresetLibraryEngine, TransactionIdsAreSpentOnceAndRememberedFor256Requests) {
    // An empty id is refused with its own code.
    expectFailure(library->create("", "A", rhythmPayload()), "rhythm_preset_transaction_invalid",
                  "Rhythm preset transaction ID must not be empty");
    // This failed request still claims "bad".
    expectFailure(library->create("bad", "", rhythmPayload()), "rhythm_preset_create_error",
                  "Rhythm preset name must not be empty");
    // A failed request still spends its id.
    expectFailure(library->create("bad", "A", rhythmPayload()), "rhythm_preset_transaction_reused",
                  "Rhythm preset transaction ID has already been used");
    // Each filler spends an id even though "x" is not a valid id. "bad" plus 255 fillers is 256
    // remembered ids, so "bad" is still refused just below.
    for (int i = 0; i < 255; ++i) library->remove("filler-" + std::to_string(i), "x", "y");
    expectFailure(library->remove("bad", "x", "y"), "rhythm_preset_transaction_reused",
                  "Rhythm preset transaction ID has already been used");
    // The 257th claimed id pushes "bad" out of the remembered 256.
    library->remove("one-more", "x", "y");
    // "bad" was claimed 257 requests ago now.
    EXPECT_EQ(library->remove("bad", "x", "y").code, "rhythm_preset_id_invalid");
    // Ids are capped at 256 bytes like document command ids; a refused id is not remembered.
    std::string const longest(256, 'x');
    // A 257-byte id is refused, while the 256-byte one below gets past the id check to the name
    // check.
    expectFailure(library->create(longest + "y", "A", rhythmPayload()), "rhythm_preset_transaction_invalid",
                  "Rhythm preset transaction ID exceeds 256 bytes");
    expectFailure(library->create(longest, "", rhythmPayload()), "rhythm_preset_create_error",
                  "Rhythm preset name must not be empty");
    // Another library object keeps its own memory.
    EXPECT_TRUE(makeRhythmPresetLibrary()->create("one-more", "A", rhythmPayload()).ok);
}

// Uses the in-memory port, so 256 creates stay off the disk.
TEST_F(PresetLibraryEngine, HoldsAtMost256Presets) {
    auto files = std::make_shared<MemoryFileSystem>();
    PresetLibrary memory(rhythmPresetLibraryDefinition(), "/memory/rhythm_presets.json", files);
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(memory.create("t" + std::to_string(i), "P" + std::to_string(i), rhythmPayload()).ok) << i;
    }
    // The 257th create is refused, and the load below shows that nothing was added.
    expectFailure(memory.create("t256", "Full", rhythmPayload()), "rhythm_preset_create_error",
                  "Rhythm preset library is full");
    EXPECT_EQ(json::parse(memory.load().libraryJson).at("presets").size(), 256u);
}

TEST_F(PresetLibraryEngine, BrokenFilesFailEveryOperationAndAreNeverOverwritten) {
    // The extra top-level member makes the file's schema unsupported. Each operation reports that
    // message under its own code.
    std::string const broken = R"({"presets":[],"schemaVersion":3,"extra":1})";
    writeFile(path, broken);
    char const* const message = "Rhythm preset library has an unsupported schema";
    expectFailure(library->load(), "rhythm_preset_load_error", message);
    expectFailure(library->create("a", "A", rhythmPayload()), "rhythm_preset_create_error", message);
    expectFailure(library->rename("b", kStaleRevision, kStaleRevision, "A"), "rhythm_preset_rename_error", message);
    expectFailure(library->remove("c", kStaleRevision, kStaleRevision), "rhythm_preset_delete_error", message);
    // No refused operation rewrote the broken file.
    EXPECT_EQ(fileBytes(path), broken);
}

TEST_F(PresetLibraryEngine, NonCanonicalFilesAreRepairedButWhiteSpaceIsNot) {
    json const entry = created("t1", "Groove");
    json const stored = json::parse(*fileBytes(path));
    // A pretty-printed file has the same content in a different layout. It loads, and its bytes
    // are left as they were.
    std::string const pretty = stored.dump(2);
    writeFile(path, pretty);
    ASSERT_TRUE(library->load().ok);
    EXPECT_EQ(fileBytes(path), pretty);

    // Events out of canonical order, revision of the canonical order.
    json shuffled = stored;
    auto& events = shuffled["presets"][0]["events"];
    // Swapping the two events puts them out of canonical order while the stored revision stays
    // that of the canonical order. Load accepts this, returns the canonical library and writes it
    // back in compact form.
    std::swap(events[0], events[1]);
    writeFile(path, shuffled.dump());
    auto const loaded = library->load();
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(json::parse(loaded.libraryJson), stored);
    EXPECT_EQ(fileBytes(path), stored.dump());
}

TEST(PresetLibraryConstruction, RequiresAPortAndACompleteDefinition) {
    auto files = std::make_shared<MemoryFileSystem>();
    // Returns the invalid_argument text, or an empty string when construction does not throw.
    auto const message = [](auto&& make) {
        try {
            make();
        } catch (std::invalid_argument const& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { PresetLibrary(rhythmPresetLibraryDefinition(), "p", nullptr); }),
              "Preset filesystem is required");
    PresetLibraryDefinition incomplete = rhythmPresetLibraryDefinition();
    // Clearing one hook, or the gesture kind's noun, each makes the definition incomplete.
    incomplete.renameEntry = nullptr;
    EXPECT_EQ(message([&] { PresetLibrary(incomplete, "p", files); }), "Preset library definition is incomplete");
    incomplete = gesturePresetLibraryDefinition();
    incomplete.noun.clear();
    EXPECT_EQ(message([&] { PresetLibrary(incomplete, "p", files); }), "Preset library definition is incomplete");
}

TEST(PresetLibraryPath, NeedsHome) {
    char const* previous = std::getenv("HOME");
    std::string const saved = previous != nullptr ? previous : "";
    ::setenv("HOME", "", 1);
    // An empty HOME throws both from the path helper and from the gesture factory.
    EXPECT_THROW(presetLibraryPath("x.json"), std::runtime_error);
    EXPECT_THROW(makeGesturePresetLibrary(), std::runtime_error);
    ::setenv("HOME", "/h", 1);
    EXPECT_EQ(presetLibraryPath("x.json"), "/h/Library/Application Support/Tonquill/x.json");
    ::setenv("HOME", saved.c_str(), 1);
}

// Step failures of a commit, for both kinds: the file on disk stays exactly the previous one
// and the reply names what failed; a failed rollback is reported as such.
struct KindUnderTest {
    // An accessor for a kind's definition, called afresh where it is needed.
    PresetLibraryDefinition const& (*definition)();
    std::string payload;
};

class CommitFaults : public testing::TemporaryHome, public ::testing::WithParamInterface<int> {
protected:
    KindUnderTest kind() const {
        // Parameter 0 tests the rhythm kind; any other value tests the gesture kind.
        if (GetParam() == 0) return {rhythmPresetLibraryDefinition, rhythmPayload()};
        return {gesturePresetLibraryDefinition, testing::advancedGesture().dump()};
    }
};

TEST_P(CommitFaults, FailedStepsKeepThePreviousFile) {
    auto const& definition = kind().definition();
    std::string const& noun = definition.noun;
    std::string const path = presetLibraryPath(definition.fileName);
    {
        // The seed library lives in its own scope, so it is gone before the scripted runs.
        PresetLibrary seed(definition, path, makeNativePresetFileSystem());
        ASSERT_TRUE(seed.create("seed", "First", kind().payload).ok);
    }
    std::string const previous = *fileBytes(path);
    json const entry = json::parse(previous).at("presets")[0];
    // A valid empty library that differs from the seeded file. It is substituted on a read to make
    // a read-back mismatch.
    std::string const otherLibrary = R"({"presets":[],"schemaVersion":)" +
                                     std::to_string(definition.schemaVersion) + "}";
    std::string const rollbackFailed = noun + " write failed and rollback could not be completed";
    // Calls of a rename: lock, isRegularFile, read (the library); the commit: isRegularFile,
    // read (previous bytes), createDirectories, writeTemporary, rename, syncDirectory, read
    // (read-back); the rollback: remove, writeTemporary, rename, syncDirectory, read.
    Fault const readBackDiffers{"read", 3, "", otherLibrary};
    struct Case {
        char const* name;
        std::vector<Fault> faults;
        std::string message;
        bool previousKept;
    };
    Case const cases[] = {
        {"lock", {{"lock", 1, "Could not acquire preset library lock"}}, "Could not acquire preset library lock", true},
        {"folder", {{"createDirectories", 1, "Could not create preset directory"}}, "Could not create preset directory",
         true},
        {"write", {{"writeTemporary", 1, "Could not write temporary preset file"}},
         "Could not write temporary preset file", true},
        {"fsync", {{"writeTemporary", 1, "Could not flush temporary preset file"}},
         "Could not flush temporary preset file", true},
        {"rename", {{"rename", 1, "Could not install preset library"}}, "Could not install preset library", true},
        {"folder fsync", {{"syncDirectory", 1, "Could not flush preset directory"}}, "Could not flush preset directory",
         true},
        {"read-back differs", {readBackDiffers}, noun + " library readback mismatch", true},
        {"read-back unreadable", {{"read", 3, "Could not open preset library"}}, "Could not open preset library", true},
        {"rollback write", {readBackDiffers, {"writeTemporary", 2, "Could not write temporary preset file"}},
         rollbackFailed, false},
        {"rollback rename", {readBackDiffers, {"rename", 2, "Could not install preset library"}}, rollbackFailed, false},
        {"rollback folder fsync", {readBackDiffers, {"syncDirectory", 2, "Could not flush preset directory"}},
         rollbackFailed, false},
        {"rollback read-back differs", {readBackDiffers, {"read", 4, "", otherLibrary}}, rollbackFailed, false},
    };
    int transaction = 0;
    for (auto const& c : cases) {
        // A new scripted port per case, so its call counts start from 1.
        auto files = std::make_shared<ScriptedFileSystem>(makeNativePresetFileSystem(), c.faults);
        PresetLibrary library(definition, path, files);
        auto const result = library.rename("t" + std::to_string(++transaction), entry.at("id"), entry.at("revision"),
                                           "Second");
        expectFailure(result, definition.codePrefix + "_rename_error", c.message);
        if (c.previousKept) {
            EXPECT_EQ(fileBytes(path), previous) << c.name;
            PresetLibrary reader(definition, path, makeNativePresetFileSystem());
            EXPECT_EQ(reader.load().libraryJson, previous) << c.name;
        }
        // No temporary file is left behind in any case, including the failed rollbacks.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(path + ".rollback.tmp")) << c.name;
        // Restores the seeded bytes, since a failed rollback may have left other contents for the
        // next case.
        writeFile(path, previous);
    }
}

// On a first create with a differing read-back, the new file is removed. If that removal does
// nothing, the reply says the new library could not be removed.
TEST_P(CommitFaults, FailedFirstCommitLeavesNoFile) {
    auto const& definition = kind().definition();
    std::string const path = presetLibraryPath(definition.fileName);
    std::string const otherLibrary = R"({"presets":[],"schemaVersion":)" +
                                     std::to_string(definition.schemaVersion) + "}";
    // Calls of a first create: lock, isRegularFile; the commit: isRegularFile, createDirectories,
    // writeTemporary, rename, syncDirectory, read; then remove (temporary), remove (new file).
    Fault const readBackDiffers{"read", 1, "", otherLibrary};
    PresetLibrary removed(definition, path,
                          std::make_shared<ScriptedFileSystem>(makeNativePresetFileSystem(), std::vector{readBackDiffers}));
    expectFailure(removed.create("a", "A", kind().payload), definition.codePrefix + "_create_error",
                  definition.noun + " library readback mismatch");
    EXPECT_FALSE(std::filesystem::exists(path));

    PresetLibrary stuck(definition, path,
                        std::make_shared<ScriptedFileSystem>(makeNativePresetFileSystem(),
                                                             std::vector{readBackDiffers, Fault{"remove", 2, ""}}));
    expectFailure(stuck.create("a", "A", kind().payload), definition.codePrefix + "_create_error",
                  definition.noun + " write failed and the new library could not be removed");
}

// Names the two instances after their kinds.
INSTANTIATE_TEST_SUITE_P(BothKinds, CommitFaults, ::testing::Values(0, 1),
                         [](auto const& info) { return info.param == 0 ? "Rhythm" : "Gesture"; });

// Two forked processes each create 128 presets through their own library object on the shared
// file. The lock must serialise them so that all 256 land.
TEST_F(PresetLibraryEngine, TwoProcessesFillTheLibraryTogether) {
    pid_t children[2] = {};
    for (int child = 0; child < 2; ++child) {
        children[child] = ::fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            auto const own = makeRhythmPresetLibrary();
            int failures = 0;
            for (int i = 0; i < 128; ++i) {
                // Each name is also used as its transaction id, so every request in a child spends
                // a new one.
                std::string const name = "P" + std::to_string(child) + "-" + std::to_string(i);
                if (!createRhythmPreset(*own, name, name, 4, R"([{"offset":0,"duration":1,"part":"top","velocity":90}])")
                         .ok) {
                    ++failures;
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto const loaded = library->load();
    ASSERT_TRUE(loaded.ok) << loaded.message;
    json const stored = json::parse(*fileBytes(path));
    EXPECT_EQ(json::parse(loaded.libraryJson), stored);
    // Normalising the stored library changes nothing, so the file is canonical after the
    // concurrent writes.
    EXPECT_EQ(normalizeRhythmPresetLibrary(stored), stored);
    std::set<std::string> names;
    for (auto const& entry : stored.at("presets")) names.insert(entry.at("name").get<std::string>());
    // 256 distinct names means no child's create was lost or overwritten.
    EXPECT_EQ(names.size(), 256u);
    expectFailure(library->create("late", "Late", rhythmPayload()), "rhythm_preset_create_error",
                  "Rhythm preset library is full");
}

}  // namespace
}  // namespace tonquill::host
