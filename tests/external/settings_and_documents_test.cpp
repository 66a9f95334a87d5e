// The settings cache and its effects, MIDI input configuration, and document commands with the
// trigger compiles they queue.
#include "../session/session_protocol_test_support.hpp"
#include "external_test_support.hpp"

namespace tonquill::testing {
namespace {

class SettingsAndDocuments : public ExternalTest {
protected:
    json setSetting(std::string const& transactionId, std::string const& key, json value) {
        sendText("set_user_setting", json{{"transactionId", transactionId}, {"key", key}, {"value", std::move(value)}}.dump());
        auto const messages = takeSent();
        for (auto const& message : messages) {
            if (message.type == "user_setting_saved") return message.body();
        }
        ADD_FAILURE() << "no user_setting_saved";
        return json();
    }

    // Sends a document command to the page and returns the reply envelope.
    json command(json envelope) {
        sendText("document_command", envelope.dump());
        return onlyPageReply();
    }
};

TEST_F(SettingsAndDocuments, GetUserSettingsLoadsAndCaches) {
    send("get_user_settings");
    json const reply = onlyPageReply();
    EXPECT_EQ(reply["type"], "user_settings");
    EXPECT_EQ(reply["payload"]["settings"]["previewOctave"], "7");
    EXPECT_TRUE(ext().cachedUserSettings().has_value());
}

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
    auto messages = takeSent();
    ASSERT_EQ(messages.size(), 2u) << messages[0].text;
    EXPECT_EQ(messages[0].text, R"({"keyswitchBaseNote":96,"mappings":{},"previewBaseNote":0})");
    json const saved = messages[1].body();
    EXPECT_EQ(saved["type"], "user_setting_saved");
    EXPECT_TRUE(saved["payload"]["success"].get<bool>());
    EXPECT_EQ(saved["payload"]["settings"]["previewOctave"], "-2");
    EXPECT_EQ(ext().triggerGeneration(), 0u);

    EXPECT_TRUE(setSetting("t2", "midiTriggersUseRhythm", false)["payload"]["success"].get<bool>());
    EXPECT_EQ(ext().triggerGeneration(), 1u);

    // No revision yet: only the cache changes.
    EXPECT_TRUE(setSetting("t3", "spellingPreference", "flats")["payload"]["success"].get<bool>());
    EXPECT_EQ(ext().triggerGeneration(), 1u);
    EXPECT_EQ((*ext().cachedUserSettings())["spellingPreference"], "flats");
}

TEST_F(SettingsAndDocuments, SetUserSettingFailuresKeepTheirShape) {
    sendText("set_user_setting", R"({"key": "theme", "value": "dark"})");
    EXPECT_EQ(onlyPageReply()["payload"],
              json::parse(R"({"code":"invalid_payload","error":"set_user_setting requires a non-empty transactionId","success":false,"transactionId":""})"));
    sendText("set_user_setting", R"({"transactionId": "t9", "key": "", "value": 1})");
    EXPECT_EQ(onlyPageReply()["payload"],
              json::parse(R"({"code":"user_settings_error","error":"set_user_setting requires key and value","success":false,"transactionId":"t9"})"));
    sendText("set_user_setting", R"({"transactionId": "t9", "key": "previewOctave", "value": "3"})");
    json const invalid = onlyPageReply()["payload"];
    EXPECT_FALSE(invalid["success"].get<bool>());
    EXPECT_EQ(invalid["code"], "user_settings_error");
}

TEST_F(SettingsAndDocuments, RevisionsAndRollbacksWithANewPlanQueueACompile) {
    send("get_user_settings");
    takeSent();
    json reply = command(readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C", "G"})}}));
    ASSERT_EQ(reply["type"], "document_revision") << reply.dump();
    EXPECT_EQ(ext().triggerGeneration(), 1u);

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
    EXPECT_GE(ext().triggerGeneration(), 3u);
}

TEST_F(SettingsAndDocuments, BridgeAddressedCommandsAreQueuedWithoutTheirTarget) {
    json envelope = readEnvelope("t0", {{"type", "restore_project_snapshot"}, {"documentState", documentStateWith({"C"})}});
    envelope["responseTarget"] = "bridge";
    sendText("document_command", envelope.dump());
    EXPECT_TRUE(sent().empty());
    host->runMainThread();
    auto const messages = takeSent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].selector, "toBridge");
    EXPECT_EQ(messages[0].type, "document_revision");
    EXPECT_TRUE(messages[0].body()["ok"].get<bool>());
}

}  // namespace
}  // namespace tonquill::testing
