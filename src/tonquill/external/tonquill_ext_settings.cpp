// The user-settings cache, the settings requests and their effects, and the MIDI input
// configuration message.
#include <optional>
#include <stdexcept>
#include <utility>

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/sendable_text.hpp"
#include "tonquill/external/midi_input_config.hpp"
#include "tonquill/external/pending_transaction_guard.hpp"
#include "tonquill/external/tonquill_ext.hpp"
#include "tonquill/host/store_error.hpp"
#include "tonquill/host/user_settings_validation.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

json settingSaved(bool success, std::string const& transactionId) {
    return {{"success", success}, {"transactionId", echoedInput(transactionId)}};
}

json settingFailed(std::string const& transactionId, char const* code, std::string const& error) {
    json reply = settingSaved(false, transactionId);
    reply["code"] = code;
    reply["error"] = replaceInvalidUtf8(error);  // it may quote a path or a file
    return reply;
}

// The message quotes a parser's message about the file or its path: mended, so it can be sent.
json loadFailureReport(std::string const& message) {
    return {{"code", "user_settings_load_error"}, {"error", replaceInvalidUtf8(message)}};
}

// The load failure of a partly bad file, with the keys whose entries were not kept, each cut and
// mended as every text a reply quotes.
json salvageReport(host::UserSettingsSalvage const& salvage) {
    json report = loadFailureReport(salvage.loadMessage);
    json dropped = json::array();
    for (std::string const& key : salvage.salvaged.droppedKeys) dropped.push_back(replaceInvalidUtf8(echoedInput(key)));
    report["droppedKeys"] = std::move(dropped);
    return report;
}

// What a changed key does once the file holds it, worked out before anything is written: every
// step that can refuse the change runs here, so a refusal leaves file, cache and session alone.
struct SettingEffects {
    UserSettingsSection section;
    std::optional<json> midiInputConfig;
    bool recompileTriggers = false;
    ResolvedRevisionPtr refreshedFrom;
    std::optional<PreparedSettingsRefresh> refresh;  // holds the session's mutation mutex
};

SettingEffects prepareSettingEffects(std::string const& key, json const& next, DocumentSession* session,
                                     std::string const& transactionId) {
    SettingEffects effects;
    effects.section = userSettingsFromJson(next);
    if (key == "previewOctave" || key == "gestureKeyswitchOctave" || key == "midiMappings") {
        effects.midiInputConfig = host::makeMidiInputConfig(next);
    } else if (key == "midiTriggersUseRhythm") {
        effects.recompileTriggers = true;
    } else if ((key == "spellingPreference" || key == "simplifyAccidentals") && session) {
        effects.refreshedFrom = session->current();
        if (!effects.refreshedFrom) return effects;
        PreparedSettingsRefresh prepared =
            session->prepareSettingsRefresh(effects.section, effects.refreshedFrom->revision, transactionId);
        if (!prepared.ok()) throw std::runtime_error(prepared.failure().message);
        effects.refresh = std::move(prepared);
    }
    return effects;
}

}  // namespace

void tonquill_ext::keepUserSettings(json settings) {
    UserSettingsSection section = userSettingsFromJson(settings);
    m_userSettingsJson = std::move(settings);
    m_userSettingsSection = std::move(section);
    m_userSettingsOnDefaults = false;
    m_userSettingsFailureTold = false;
    m_userSettingsReportUnsent.reset();
}

void tonquill_ext::keepDefaultUserSettings() {
    json const& defaults = host::defaultUserSettings();
    UserSettingsSection section = userSettingsFromJson(defaults);
    m_userSettingsJson = defaults;
    m_userSettingsSection = std::move(section);
    m_userSettingsOnDefaults = true;
}

void tonquill_ext::tellPageOnce(json report) {
    if (m_userSettingsFailureTold) return;
    try {
        sendToJweb("host_error", report);
        m_userSettingsFailureTold = true;
        m_userSettingsReportUnsent.reset();
    } catch (std::exception const&) {
        // Not sent: what asked runs on, and the next command that needs the settings tells the page.
        m_userSettingsReportUnsent = std::move(report);
    }
}

void tonquill_ext::reportUserSettingsLoadFailure(std::string const& message, bool alreadySentToPage) {
    if (alreadySentToPage) {
        m_userSettingsFailureTold = true;
        m_userSettingsReportUnsent.reset();
        return;
    }
    tellPageOnce(loadFailureReport(message));
}

void tonquill_ext::reportSalvage(host::UserSettingsSalvage const& salvage) { tellPageOnce(salvageReport(salvage)); }

bool tonquill_ext::keepSalvagedUserSettings(std::optional<host::UserSettingsSalvage>& salvage) {
    if (!salvage) return false;
    std::optional<UserSettingsSection> section;
    try {
        section = userSettingsFromJson(salvage->salvaged.settings);
    } catch (std::exception const&) {
        return false;  // nothing salvaged after all: the caller falls back as for any failed load
    }
    m_userSettingsSection = std::move(section);
    m_userSettingsJson = std::move(salvage->salvaged.settings);
    m_userSettingsOnDefaults = false;
    reportSalvage(*salvage);  // kept first: a report that cannot be sent changes nothing kept
    return true;
}

std::optional<std::string> tonquill_ext::keepLoadedUserSettings() {
    std::optional<host::UserSettingsSalvage> salvage;
    host::UserSettingsResult const loaded = host::loadUserSettings(m_userSettingsPaths, &salvage);
    if (!loaded.ok) {
        if (keepSalvagedUserSettings(salvage)) return std::nullopt;
        return loaded.message;
    }
    try {
        keepUserSettings(json::parse(loaded.settingsJson));
        return std::nullopt;
    } catch (std::exception const& e) {
        return host::errorText(e);
    }
}

// Document commands and trigger compiles must not be locked out by a settings file that cannot
// be loaded for any cause (corrupt, not UTF-8, unreadable, a folder that cannot be written on
// first run, a full disk, a stuck lock): they then run on the defaults, and the page hears of it
// once. The defaults are kept before the page is told, so a report that cannot be sent never
// leaves the route without settings (it would load the file and fail again on every command).
bool tonquill_ext::ensureUserSettingsLoaded(std::string& error) {
    if (m_userSettingsJson && m_userSettingsJson->is_object() && m_userSettingsSection) {
        if (m_userSettingsReportUnsent) tellPageOnce(*m_userSettingsReportUnsent);
        return true;
    }
    std::optional<std::string> const failure = keepLoadedUserSettings();
    if (!failure) return true;
    try {
        keepDefaultUserSettings();
    } catch (std::exception const& e) {
        error = host::errorText(e);
        return false;
    }
    reportUserSettingsLoadFailure(*failure, false);
    return true;
}

void tonquill_ext::sendMidiInputConfig(json const& settings) {
    sendToBridge("midi_input_config", host::makeMidiInputConfig(settings));
}

void tonquill_ext::answerMidiInputConfigRequest() {
    std::optional<host::UserSettingsSalvage> salvage;
    host::UserSettingsResult const loaded = host::loadUserSettings(m_userSettingsPaths, &salvage);
    std::string failure = loaded.message;
    std::optional<json> config;
    try {
        if (loaded.ok) {
            config = host::makeMidiInputConfig(json::parse(loaded.settingsJson));
        } else if (salvage) {
            config = host::makeMidiInputConfig(salvage->salvaged.settings);
        }
    } catch (std::exception const& e) {
        failure = host::errorText(e);
    }
    if (!config) {
        sendToJweb("host_error", loadFailureReport(failure));
        return;
    }
    if (!loaded.ok) reportSalvage(*salvage);
    sendToBridge("midi_input_config", *config);
}

void tonquill_ext::getUserSettings() {
    if (std::optional<std::string> const failure = keepLoadedUserSettings()) {
        sendToJweb("host_error", loadFailureReport(*failure));
        reportUserSettingsLoadFailure(*failure, true);
        return;
    }
    sendToJweb("user_settings", {{"settings", *m_userSettingsJson}});
}

void tonquill_ext::setUserSetting(json const& payload) {
    std::string transactionId;
    if (payload.is_object()) {
        auto const found = payload.find("transactionId");
        if (found != payload.end() && found->is_string()) transactionId = found->get<std::string>();
    }
    if (transactionId.empty()) {
        sendToJweb("user_setting_saved",
                   settingFailed("", "invalid_payload", "set_user_setting requires a non-empty transactionId"));
        return;
    }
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
            throw std::runtime_error("set_user_setting requires key and value");
        }
        std::string const keyText = key->get<std::string>();
        host::checkUserSettingSize(keyText, payload.at("value"));  // before the value is copied
        std::string const valueText = payload.at("value").dump();
        std::optional<SettingEffects> effects;
        auto const precheck = [&](json const& next) {
            effects.reset();  // never two prepared refreshes: the second would wait on the first
            effects = prepareSettingEffects(keyText, next, m_session.get(), transactionId);
        };
        // A file no load can read must not lock the page out: it is set aside and replaced by
        // what can be kept of it.
        std::optional<host::UserSettingsSalvage> salvage;
        host::UserSettingsResult const written =
            host::setUserSettingReplacingUnreadable(m_userSettingsPaths, keyText, valueText, precheck, &salvage);
        if (salvage) reportSalvage(*salvage);
        if (!written.ok) throw host::WholeTextError(written.message);  // a key it names may hold a NUL

        // Written: from here on nothing refuses, so the reply says what the file holds.
        keepUserSettings(json::parse(written.settingsJson));
        if (effects && effects->midiInputConfig) sendToBridge("midi_input_config", *effects->midiInputConfig);
        if (effects && effects->recompileTriggers) {
            ResolvedRevisionPtr latest;
            requestTriggerCompile(latest);
        }
        if (effects && effects->refresh) {
            // Cannot be stale: the prepared refresh has held the mutation mutex since it resolved.
            DocumentMutationResult const refreshed = m_session->publishSettingsRefresh(std::move(*effects->refresh));
            effects->refresh.reset();
            if (refreshed.ok() && refreshed.revision->plan != effects->refreshedFrom->plan) {
                ResolvedRevisionPtr revision = refreshed.revision;
                requestTriggerCompile(revision);
            }
        }
        reply = settingSaved(true, transactionId);
        reply["settings"] = *m_userSettingsJson;
    } catch (std::exception const& e) {
        reply = settingFailed(transactionId, "user_settings_error", host::errorText(e));
    }
    sendToJweb("user_setting_saved", reply);
}

}  // namespace tonquill
