// The user-settings cache, the settings requests and their effects, and the MIDI input
// configuration message.
#include <stdexcept>

#include "external/midi_input_config.hpp"
#include "external/pending_transaction_guard.hpp"
#include "external/tonquill_ext.hpp"
#include "host/user_settings_validation.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

// Reply body for user_setting_saved; settingFailed adds a code and an error message to it.
json settingSaved(bool success, std::string const& transactionId) {
    return {{"success", success}, {"transactionId", transactionId}};
}

json settingFailed(std::string const& transactionId, char const* code, std::string const& error) {
    json reply = settingSaved(false, transactionId);
    reply["code"] = code;
    reply["error"] = error;
    return reply;
}

}  // namespace

// Loads settings only when the cache is missing; both the parsed JSON and the typed section must
// be present to skip the load. On failure, error receives the message and false is returned.
bool tonquill_ext::ensureUserSettingsLoaded(std::string& error) {
    if (m_userSettingsJson && m_userSettingsJson->is_object() && m_userSettingsSection) return true;
    host::UserSettingsResult const loaded = host::loadUserSettings(m_userSettingsPaths);
    if (!loaded.ok) {
        error = loaded.message;
        return false;
    }
    try {
        m_userSettingsJson = json::parse(loaded.settingsJson);
    } catch (std::exception const& e) {
        error = e.what();
        return false;
    }
    try {
        m_userSettingsSection = userSettingsFromJson(*m_userSettingsJson);
    } catch (std::exception const& e) {
        // Clearing the section makes the next call reload, even though the parsed JSON was already
        // replaced.
        m_userSettingsSection.reset();
        error = e.what();
        return false;
    }
    return true;
}

void tonquill_ext::sendMidiInputConfig(json const& settings) {
    sendToBridge("midi_input_config", host::makeMidiInputConfig(settings));
}

// Reloads from the store on every call, replacing both cached forms before sending them to the
// page.
void tonquill_ext::getUserSettings() {
    host::UserSettingsResult const loaded = host::loadUserSettings(m_userSettingsPaths);
    if (!loaded.ok) {
        sendToJweb("host_error", {{"code", "user_settings_load_error"}, {"error", loaded.message}});
        return;
    }
    m_userSettingsJson = json::parse(loaded.settingsJson);
    m_userSettingsSection = userSettingsFromJson(*m_userSettingsJson);
    sendToJweb("user_settings", {{"settings", *m_userSettingsJson}});
}

// Writes one setting. A reply always goes to the page, tagged with the request's transactionId,
// including when the request is rejected.
void tonquill_ext::setUserSetting(json const& payload) {
    std::string transactionId;
    if (payload.is_object()) {
        auto const found = payload.find("transactionId");
        if (found != payload.end() && found->is_string()) transactionId = found->get<std::string>();
    }
    // A missing, non-string or empty transactionId is rejected before anything is registered, and
    // the reply carries an empty id.
    if (transactionId.empty()) {
        sendToJweb("user_setting_saved",
                   settingFailed("", "invalid_payload", "set_user_setting requires a non-empty transactionId"));
        return;
    }
    // Registers the id among pending persistence transactions; a second request with an id still
    // pending is refused without touching the store.
    host::PendingTransactionGuard const guard(m_pendingPersistenceTransactions, transactionId);
    if (!guard.registered()) {
        sendToJweb("user_setting_saved", settingFailed(transactionId, "persistence_transaction_duplicate_pending",
                                                       "User settings transaction ID is already pending"));
        return;
    }
    json reply;
    try {
        auto const key = payload.find("key");
        if (key == payload.end() || !key->is_string() || key->get_ref<std::string const&>().empty() ||
            !payload.contains("value")) {
            // Every failure inside this block, including ones from the store and from the effects,
            // becomes a user_settings_error reply.
            throw std::runtime_error("set_user_setting requires key and value");
        }
        std::string const keyText = key->get<std::string>();
        host::checkUserSettingSize(keyText, payload.at("value"));  // before the value is copied
        host::UserSettingsResult const written =
            host::setUserSetting(m_userSettingsPaths, keyText, payload.at("value").dump());
        if (!written.ok) throw std::runtime_error(written.message);
        // The cache is rebuilt from the text the store returns after it validates the write, not
        // from the request's value.
        m_userSettingsJson = json::parse(written.settingsJson);
        m_userSettingsSection = userSettingsFromJson(*m_userSettingsJson);
        applySettingEffects(keyText, transactionId);
        reply = settingSaved(true, transactionId);
        reply["settings"] = *m_userSettingsJson;
    } catch (std::exception const& e) {
        reply = settingFailed(transactionId, "user_settings_error", e.what());
    }
    sendToJweb("user_setting_saved", reply);
}

// Propagates a changed setting: MIDI-related keys resend the input configuration, the rhythm flag
// recompiles triggers, and spelling keys refresh the session. Throwing here turns the save reply
// into a failure.
void tonquill_ext::applySettingEffects(std::string const& key, std::string const& transactionId) {
    if (key == "previewOctave" || key == "gestureKeyswitchOctave" || key == "midiMappings") {
        sendMidiInputConfig(*m_userSettingsJson);
    } else if (key == "midiTriggersUseRhythm") {
        ResolvedRevisionPtr latest;
        // The pointer is left empty so that requestTriggerCompile fills in the session's current
        // revision.
        requestTriggerCompile(latest);
    } else if ((key == "spellingPreference" || key == "simplifyAccidentals") && m_session && m_userSettingsSection) {
        ResolvedRevisionPtr const latest = m_session->current();
        if (!latest) return;
        DocumentMutationResult const refreshed =
            m_session->refreshSettings(*m_userSettingsSection, latest->revision, transactionId);
        // Failure is either no revision or a non-empty message; the message becomes the error
        // text.
        if (!refreshed.revision || !refreshed.message.empty()) throw std::runtime_error(refreshed.message);
        // A recompile happens only when the refreshed revision's plan differs from the one before.
        if (refreshed.revision->plan != latest->plan) {
            ResolvedRevisionPtr revision = refreshed.revision;
            requestTriggerCompile(revision);
        }
    }
}

}  // namespace tonquill
