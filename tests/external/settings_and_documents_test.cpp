// The settings cache and its effects, MIDI input configuration, and document commands with the
// trigger compiles they queue.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../host/permission_checks.hpp"
#include "../session/session_protocol_test_support.hpp"
#include "external_test_support.hpp"
#include "tonquill/core/request_json.hpp"
#include "tonquill/host/file_system.hpp"
#include "tonquill/host/user_settings_json.hpp"

namespace tonquill::testing {
namespace {

// The settings store keeps its own copy of the requests' nesting bound (it builds on document only).
static_assert(host::kMaxUserSettingsNesting == kMaxRequestNesting);

// This fixture adds two helpers: one sends a setting change and picks out the saved reply, the
// other sends a document command and expects one page reply.
class SettingsAndDocuments : public ExternalTest {
protected:
    // Builds the `set_user_setting` request from its three fields. It then scans every sent
    // message, because a change can first send other messages, such as a `midi_input_config` to
    // the bridge.
    json setSetting(std::string const& transactionId, std::string const& key, json value) {
        sendText("set_user_setting", json{{"transactionId", transactionId}, {"key", key}, {"value", std::move(value)}}.dump());
        auto const messages = takeSent();
        for (auto const& message : messages) {
            if (message.type == "user_setting_saved") return message.body();
        }
        // When no saved reply arrives, the test is marked failed and a null JSON value is
        // returned, so callers still get something to index.
        ADD_FAILURE() << "no user_setting_saved";
        return json();
    }

    // Sends a document command to the page and returns the reply envelope.
    json command(json envelope) {
        sendText("document_command", envelope.dump());
        return onlyPageReply();
    }
};

// The settings file the fixture provides holds `previewOctave` as the string "7". Answering the
// request must also fill the cache.
TEST_F(SettingsAndDocuments, GetUserSettingsLoadsAndCaches) {
    send("get_user_settings");
    json const reply = onlyPageReply();
    EXPECT_EQ(reply["type"], "user_settings");
    EXPECT_EQ(reply["payload"]["settings"]["previewOctave"], "7");
    EXPECT_TRUE(ext().cachedUserSettings().has_value());
}

// This request is answered from the file without filling the settings cache. In `previewBaseNote`,
// octave "7" gives 108 here and "-2" gives 0 in the next test; both values fit 12 × (octave + 2).
TEST_F(SettingsAndDocuments, MidiInputConfigurationFromTheFile) {
    send("midi_input_config_request");
    auto const messages = takeSent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].selector, "toBridge");
    EXPECT_EQ(messages[0].type, "midi_input_config");
    EXPECT_EQ(messages[0].text, R"({"keyswitchBaseNote":96,"mappings":{},"previewBaseNote":108})");
    EXPECT_FALSE(ext().cachedUserSettings().has_value());
}

TEST_F(SettingsAndDocuments, EachChangedKeyHasItsEffect) {
    send("get_user_settings");  // the store writes only into a file a load has written
    takeSent();
    sendText("set_user_setting", R"({"transactionId": "t1", "key": "previewOctave", "value": "-2"})");
    // The preview octave change yields two messages: the new MIDI input configuration to the
    // bridge first, then the saved reply to the page. It queues no trigger compile, so the
    // generation stays 0.
    auto messages = takeSent();
    ASSERT_EQ(messages.size(), 2u) << messages[0].text;
    EXPECT_EQ(messages[0].text, R"({"keyswitchBaseNote":96,"mappings":{},"previewBaseNote":0})");
    json const saved = messages[1].body();
    EXPECT_EQ(saved["type"], "user_setting_saved");
    EXPECT_TRUE(saved["payload"]["success"].get<bool>());
    EXPECT_EQ(saved["payload"]["settings"]["previewOctave"], "-2");
    EXPECT_EQ(ext().triggerGeneration(), 0u);

    // Switching rhythm for MIDI triggers queues a compile even though no document revision exists
    // yet, which raises the generation to 1.
    EXPECT_TRUE(setSetting("t2", "midiTriggersUseRhythm", false)["payload"]["success"].get<bool>());
    EXPECT_EQ(ext().triggerGeneration(), 1u);

    // No revision yet: only the cache changes.
    EXPECT_TRUE(setSetting("t3", "spellingPreference", "flats")["payload"]["success"].get<bool>());
    EXPECT_EQ(ext().triggerGeneration(), 1u);
    EXPECT_EQ((*ext().cachedUserSettings())["spellingPreference"], "flats");
}

// Each refusal keeps the same payload shape: code, error, `success` false and the transaction id.
// An absent id is reported as "" under `invalid_payload`; the other refusals use
// `user_settings_error`.
TEST_F(SettingsAndDocuments, SetUserSettingFailuresKeepTheirShape) {
    sendText("set_user_setting", R"({"key": "theme", "value": "dark"})");
    EXPECT_EQ(onlyPageReply()["payload"],
              json::parse(R"({"code":"invalid_payload","error":"set_user_setting requires a non-empty transactionId","success":false,"transactionId":""})"));
    sendText("set_user_setting", R"({"transactionId": "t9", "key": "", "value": 1})");
    EXPECT_EQ(onlyPageReply()["payload"],
              json::parse(R"({"code":"user_settings_error","error":"set_user_setting requires key and value","success":false,"transactionId":"t9"})"));
    // "3" is refused as a value for `previewOctave` even though the request is otherwise well
    // formed.
    sendText("set_user_setting", R"({"transactionId": "t9", "key": "previewOctave", "value": "3"})");
    json const invalid = onlyPageReply()["payload"];
    EXPECT_FALSE(invalid["success"].get<bool>());
    EXPECT_EQ(invalid["code"], "user_settings_error");
}

TEST_F(SettingsAndDocuments, RevisionsAndRollbacksWithANewPlanQueueACompile) {
    send("get_user_settings");
    takeSent();
    // The restore is sent as a read envelope. Making revision 0 queues the first compile.
    json reply = command(readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C", "G"})}}));
    ASSERT_EQ(reply["type"], "document_revision") << reply.dump();
    EXPECT_EQ(ext().triggerGeneration(), 1u);

    // This mutation is based on revision 0. The revision it produces has a new plan, so generation
    // 2 is queued.
    reply = command(mutationEnvelope("t1", 0, {{"type", "apply_slot_edits"},
                                               {"edits", {{{"type", "velocity"}, {"slotIds", {"s0"}}, {"velocity", 90}}}}}));
    ASSERT_EQ(reply["type"], "document_revision") << reply.dump();
    EXPECT_EQ(ext().triggerGeneration(), 2u);

    // A read queues nothing.
    reply = command(readEnvelope("t2", {{"type", "get_document_view"}}));
    EXPECT_EQ(reply["type"], "document_view");
    EXPECT_EQ(ext().triggerGeneration(), 2u);

    // Back to the durable revision, whose plan differs: the player must get it again.
    reply = command(readEnvelope("t3", {{"type", "rollback_revision"}, {"revision", 1}, {"originatingTransactionId", "t1"}}));
    ASSERT_EQ(reply["type"], "document_rollback") << reply.dump();
    EXPECT_EQ(ext().triggerGeneration(), 3u);

    // A settings refresh that re-resolves the revision queues a compile when the plan changes.
    setSetting("t4", "spellingPreference", "sharps");
    // This is only a lower bound, because a compile is queued only when re-resolving under the new
    // spelling changes the plan.
    EXPECT_GE(ext().triggerGeneration(), 3u);
}

TEST_F(SettingsAndDocuments, BridgeAddressedCommandsAreQueuedWithoutTheirTarget) {
    json envelope = readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C"})}});
    // Aiming the reply at the bridge defers it. Nothing is sent before the main-thread pass, and
    // then the reply goes out under the `toBridge` selector.
    envelope["responseTarget"] = "bridge";
    sendText("document_command", envelope.dump());
    EXPECT_TRUE(sent().empty());
    host->runMainThread();
    // The restored document also queues a trigger compile, whose "trigger_program" arrives on the
    // same pass only when the worker happened to finish first: it is not what this test is about.
    std::vector<Sent> messages;
    for (auto& message : takeSent()) {
        if (message.type != "trigger_program") messages.push_back(std::move(message));
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].selector, "toBridge");
    EXPECT_EQ(messages[0].type, "document_revision");
    EXPECT_TRUE(messages[0].body()["ok"].get<bool>());
}

// Reads the whole file as bytes. A missing file gives an empty string, because the stream fails
// before anything is read.
std::string fileText(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A change the session refresh refuses (here a transaction id the session does not take) or the
// store refuses must not have written the file or changed the kept settings: reply and file agree.
TEST_F(SettingsAndDocuments, ARefusedSettingChangeWritesNothing) {
    send("get_user_settings");
    takeSent();
    // A document revision must exist so that a settings change also has to pass the session
    // refresh, not only the store.
    ASSERT_EQ(command(readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C#", "G"})}}))["type"],
              "document_revision");
    std::string const path = home + "/Library/Application Support/Tonquill.user_settings.json";
    // At 300 bytes, this id is over the 256-byte limit the session's error message names.
    std::string const longId(300, 'x');
    struct Case {
        char const* name;
        std::string transactionId;
        char const* key;
        json value;
        char const* error;
    };
    Case const cases[] = {
        {"spelling, id too long", longId, "spellingPreference", "flats", "Document command transaction ID exceeds 256 bytes"},
        {"accidentals, id too long", longId, "simplifyAccidentals", false, "Document command transaction ID exceeds 256 bytes"},
        {"invalid value", "t1", "spellingPreference", "natural", "Invalid value for spellingPreference"},
    };
    // Before each refused change, the test snapshots the file bytes, the cached settings and the
    // session's current revision; all three must be unchanged afterwards.
    for (auto const& c : cases) {
        std::string const before = fileText(path);
        json const cached = *ext().cachedUserSettings();
        ResolvedRevisionPtr const revision = ext().session().current();
        json const reply = setSetting(c.transactionId, c.key, c.value)["payload"];
        EXPECT_FALSE(reply["success"].get<bool>()) << c.name;
        EXPECT_EQ(reply["code"], "user_settings_error") << c.name;
        EXPECT_EQ(reply["error"], c.error) << c.name;
        EXPECT_EQ(fileText(path), before) << c.name;
        EXPECT_EQ(*ext().cachedUserSettings(), cached) << c.name;
        // This compares the shared pointers themselves, so it checks that the session kept the
        // very same revision object, not just an equal one.
        EXPECT_EQ(ext().session().current(), revision) << c.name;
    }
    // Accepted: file, kept settings, session and reply all hold the new value.
    json const reply = setSetting("t2", "spellingPreference", "flats")["payload"];
    ASSERT_TRUE(reply["success"].get<bool>()) << reply.dump();
    EXPECT_EQ(json::parse(fileText(path))["spellingPreference"], "flats");
    EXPECT_EQ((*ext().cachedUserSettings())["spellingPreference"], "flats");
    // The session's current revision carries its own settings, so an accepted change must reach it
    // too.
    EXPECT_EQ(ext().session().current()->settings->spellingPreference, "flats");
    EXPECT_EQ(reply["settings"]["spellingPreference"], "flats");
}

// Settings that cannot be loaded must not lock the page out: document commands and renders run
// on the defaults, the page is told once with the settings load error, and setting a value over
// an unreadable file writes a fresh one (keeping the old bytes beside it).
TEST_F(SettingsAndDocuments, DocumentsWorkOnDefaultsWhenSettingsCannotBeLoaded) {
    // `breakIt` damages the support folder before the object loads. A null `loadError` leaves the
    // error text unchecked, and `settingWrites` says whether the later set must succeed.
    struct Case {
        char const* name;
        std::function<void(std::string const& support)> breakIt;
        char const* loadError;
        bool settingWrites;
    };
    // The lambda captures this by reference so the lock descriptor outlives the case. The
    // exclusive `flock` stays held until the descriptor is closed after the loop.
    int heldLock = -1;
    Case const cases[] = {
        {"corrupt file", [](std::string const& support) {
             std::filesystem::create_directories(support);
             std::ofstream(support + "/Tonquill.user_settings.json") << "{\"theme\": ";
         }, nullptr, true},
        {"read-only folder on first run", [](std::string const& support) {
             std::filesystem::create_directories(support);
             ::chmod(support.c_str(), 0500);
         }, nullptr, false},
        {"lock held elsewhere", [&heldLock](std::string const& support) {
             std::filesystem::create_directories(support);
             heldLock = ::open((support + "/Tonquill.user_settings.json.lock").c_str(), O_RDWR | O_CREAT, 0600);
             ::flock(heldLock, LOCK_EX);
         }, "Could not acquire user settings lock", false},
    };
    int caseNumber = 0;
    for (auto const& c : cases) {
        // Each case gets its own HOME. `caseNumber` is raised before any `continue`, so the
        // cleanup loop below reaches every case folder.
        std::string const caseHome = root + "/case" + std::to_string(caseNumber++);
        std::string const support = caseHome + "/Library/Application Support";
        ::setenv("HOME", caseHome.c_str(), 1);
        c.breakIt(support);
        PermissionChecksEnforced const enforced;
        // A case whose damage depends on permission checks counts for nothing when
        // `PermissionChecksEnforced` is not active, so it is skipped.
        if (!enforced.active()) continue;
        // The object is recreated so that its first load reads from the HOME just damaged.
        host->deleteObject(box);
        box = host->createObject(kTonquillClassName);
        ASSERT_NE(box, nullptr) << c.name;
        takeSent();

        sendText("document_command",
                 readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C", "G"})}}).dump());
        auto messages = takeSent();
        // The first document command yields the load error first, then the revision reply. The
        // load problem is reported but the command is not refused.
        ASSERT_EQ(messages.size(), 2U) << c.name;
        json const told = messages[0].body();
        EXPECT_EQ(told["type"], "host_error") << c.name;
        EXPECT_EQ(told["payload"]["code"], "user_settings_load_error") << c.name;
        if (c.loadError) {
            EXPECT_EQ(told["payload"]["error"], c.loadError) << c.name;
        }
        EXPECT_EQ(messages[1].body()["type"], "document_revision") << c.name;
        EXPECT_TRUE(ext().userSettingsOnDefaults()) << c.name;
        // "fifths" is the default spelling preference the session falls back to.
        EXPECT_EQ(ext().session().current()->settings->spellingPreference, "fifths") << c.name;

        // Told once: the next command and a render only answer.
        EXPECT_EQ(command(mutationEnvelope("t1", 0, {{"type", "replace_progression_text"}, {"text", "Dm7 G7"}}))["type"],
                  "document_revision")
            << c.name;
        sendText("render_performance", R"({"request_id": "r1", "operation": "phrase", "documentRevision": 1, "bassDisposition": "duplicate"})");
        EXPECT_EQ(onlyPageReply()["type"], "performance_rendered") << c.name;

        // Only the corrupt-file case can write. The read-only folder and the held lock make the
        // save fail.
        json const saved = setSetting("t2", "theme", "arctic")["payload"];
        EXPECT_EQ(saved["success"].get<bool>(), c.settingWrites) << c.name << ": " << saved.dump();
        if (c.settingWrites) {
            EXPECT_FALSE(ext().userSettingsOnDefaults()) << c.name;
            EXPECT_EQ(json::parse(fileText(support + "/Tonquill.user_settings.json"))["theme"], "arctic") << c.name;
            bool keptAside = false;
            for (auto const& entry : std::filesystem::directory_iterator(support)) {
                std::string const name = entry.path().filename().string();
                // The old bytes are kept in a sibling file whose name starts with the `.corrupt-`
                // prefix. Its content must be exactly the truncated text written above.
                if (name.rfind("Tonquill.user_settings.json.corrupt-", 0) == 0) {
                    keptAside = fileText(entry.path().string()) == "{\"theme\": ";
                }
            }
            EXPECT_TRUE(keptAside) << c.name;
        }
    }
    if (heldLock >= 0) ::close(heldLock);
    // Write permission is restored on every case folder, including ones skipped after damage, so
    // the fixture can remove them.
    for (int i = 0; i < caseNumber; ++i) ::chmod((root + "/case" + std::to_string(i) + "/Library/Application Support").c_str(), 0700);
}

// A settings file with one entry this version refuses (a newer version's key, a value out of
// range) keeps every other setting: the page runs on them, hears once which keys were dropped,
// and the next change writes them back with it.
TEST_F(SettingsAndDocuments, APartlyBadSettingsFileKeepsTheRest) {
    // Each case saves three good settings, spoils one key in the file by hand, then reloads
    // through a new object.
    struct Case {
        char const* name;
        char const* spoilKey;
        json spoilValue;
        char const* error;
        json droppedKeys;
    };
    Case const cases[] = {
        {"unknown key", "futureKey", true, "Unknown user setting key: futureKey", json::array({"futureKey"})},
        {"bad value", "defaultVelocity", 500, "Invalid value for defaultVelocity", json::array({"defaultVelocity"})},
        {"a newer version's MIDI command", "midiMappings",
         {{"nav_next", {{"type", "note"}, {"value", 40}}}, {"someCommand", {{"type", "cc"}, {"value", 6}}}},
         "Unknown MIDI mapping command: someCommand", json::array({"midiMappings.someCommand"})},
        {"a gesture randomize member missing", "gestureRandomize",
         {{"scope", "all"}, {"order", true}, {"keepFirst", false}, {"keepLast", false}},
         "Invalid gesture randomize setting for gestureRandomize", json::array({"gestureRandomize.velocity"})},
    };
    for (auto const& c : cases) {
        std::string const file = home + "/Library/Application Support/Tonquill.user_settings.json";
        // Removing the whole Library folder makes each case start without a settings file.
        std::filesystem::remove_all(home + "/Library");
        host->deleteObject(box);
        box = host->createObject(kTonquillClassName);
        send("get_user_settings");
        takeSent();
        setSetting("t1", "theme", "deep-ocean");
        setSetting("t2", "defaultVelocity", 90);
        setSetting("t3", "midiMappings", {{"nav_next", {{"type", "note"}, {"value", 40}}}});
        json spoilt = json::parse(fileText(file));
        spoilt[c.spoilKey] = c.spoilValue;
        // The spoiled JSON is written straight over the file, bypassing the store, so only the
        // next load can discover it.
        std::ofstream(file) << spoilt.dump();
        host->deleteObject(box);
        box = host->createObject(kTonquillClassName);
        takeSent();

        send("get_user_settings");
        auto messages = takeSent();
        ASSERT_EQ(messages.size(), 2U) << c.name;
        json const told = messages[0].body();
        EXPECT_EQ(told["type"], "host_error") << c.name;
        // `droppedKeys` names nested refusals by dotted path, such as `midiMappings.someCommand`,
        // and lists only the refused member, not the whole setting.
        EXPECT_EQ(told["payload"], json({{"code", "user_settings_load_error"}, {"error", c.error}, {"droppedKeys", c.droppedKeys}}))
            << c.name;
        json const settings = messages[1].body()["payload"]["settings"];
        EXPECT_EQ(settings["theme"], "deep-ocean") << c.name;
        EXPECT_EQ(settings["midiMappings"]["nav_next"]["value"], 40) << c.name;
        // When `defaultVelocity` itself is dropped, it falls back to 100; otherwise the saved 90
        // survives.
        EXPECT_EQ(settings["defaultVelocity"], c.spoilKey == std::string("defaultVelocity") ? 100 : 90) << c.name;

        // Told once: asking again only answers.
        send("get_user_settings");
        messages = takeSent();
        ASSERT_EQ(messages.size(), 1U) << c.name;
        EXPECT_EQ(messages[0].body()["payload"]["settings"], settings) << c.name;

        json const saved = setSetting("t4", "spellingPreference", "flats")["payload"];
        ASSERT_TRUE(saved["success"].get<bool>()) << c.name << ": " << saved.dump();
        json expected = settings;
        expected["spellingPreference"] = "flats";
        EXPECT_EQ(saved["settings"], expected) << c.name;
        // The file after the save equals the reply's settings exactly, so the dropped keys are
        // gone from disk.
        EXPECT_EQ(json::parse(fileText(file)), expected) << c.name;
    }
}

}  // namespace
}  // namespace tonquill::testing
