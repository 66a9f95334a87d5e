// The host object "tonquill": members, lifecycle, the 31 messages, request intake and dispatch,
// replies and their queues. Built by the host for each box through tonquill::ext_main.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/document/user_settings_section.hpp"
#include "tonquill/external/bridge_response_queue.hpp"
#include "tonquill/external/pending_transaction_guard.hpp"
#include "tonquill/external/to_core_chunk.hpp"
#include "tonquill/external/trigger_compile_client.hpp"
#include "tonquill/external/trigger_transport_router.hpp"
#include "tonquill/external/wake_notifier.hpp"
#include "tonquill/host/preset_library.hpp"
#include "tonquill/host/user_settings_store.hpp"
#include "tonquill/performance/trigger_program.hpp"
#include "tonquill/performance/trigger_program_player.hpp"
#include "tonquill/platform/host_services.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {

inline constexpr char kTonquillClassName[] = "tonquill";
inline constexpr char kInletDescription[] = "(anything) messages from jweb";
inline constexpr char kOutletDescription[] = "(anything) messages to jweb";
inline constexpr double kWakeDelayMilliseconds = 500.0;

// Registers the class "tonquill" in "box" once per process (the host builds and destroys one
// instance to learn its messages). A construction that throws registers nothing.
host::ClassRegistrationResult ext_main(host::HostServices& host);

class tonquill_ext final : public host::HostedObject {
public:
    // The arguments are not read. Throws what a member's construction throws ("HOME is unavailable").
    tonquill_ext(host::ObjectContext& context, host::Atoms const& arguments);
    ~tonquill_ext() override;
    tonquill_ext(tonquill_ext const&) = delete;
    tonquill_ext& operator=(tonquill_ext const&) = delete;

    host::MessageTable const& messages() const override { return m_messages; }
    std::string inletDescription() const override { return m_inlet; }
    std::string outletDescription() const override { return kOutletDescription; }

    // --- intake (main thread)
    void handleJwebInput(std::string const& type, std::string const& payloadText);
    void handleRequest(std::string const& type, nlohmann::json const& request);
    void dispatchBridgeRequest(std::string const& type, nlohmann::json const& request);
    // The bridge-side router: transport messages go to handleTriggerTransport, the MIDI input
    // configuration request is answered here, every other type goes to handleJwebInput.
    void handleBridgeMessage(std::string const& type, std::string const& payloadText);

    // --- replies
    void sendToJweb(std::string const& type, nlohmann::json const& payload);
    void sendToBridge(std::string const& type, nlohmann::json const& payload);
    void queueBridgeResponse(bool toBridge, CoreReply const& reply);
    void queueBridgeResponse(bool toBridge, CoreReply&& reply);

    // --- settings cache
    bool ensureUserSettingsLoaded(std::string& error);
    void sendMidiInputConfig(nlohmann::json const& settings);

    // --- trigger compile and transport hooks (the worker and router build on these)
    // Raises the generation, withdraws older work and queues a compile of the revision (null:
    // the session's latest, written back into the pointer).
    void requestTriggerCompile(ResolvedRevisionPtr& revision);
    // Withdraws queued compiles of this object and drops an uninstalled result.
    void detachTriggerCompile();
    // The trigger transport operations "trigger_start", "trigger_horizon", "trigger_stop".
    void handleTriggerTransport(std::string const& type, std::string const& payloadText);

    // --- read access for tests and tools
    std::uint64_t triggerGeneration() const noexcept { return m_triggerCompile.generation(); }
    bool chunkMessagePending() const noexcept;
    std::size_t queuedBridgeResponses() const noexcept { return m_documentResponseQueue.size(); }
    DocumentSession& session() noexcept { return *m_session; }
    bool wakeNotifierActive() const noexcept { return m_wakeNotifier.active(); }
    std::optional<nlohmann::json> const& cachedUserSettings() const noexcept { return m_userSettingsJson; }
    bool userSettingsOnDefaults() const noexcept { return m_userSettingsOnDefaults; }

private:
    class HostRoutes;  // the answers to the routes without a core handler (tonquill_ext_dispatch.cpp)

    TriggerCompileHooks triggerCompileHooks();
    void registerMessages();
    void onWakeTimer();
    void handleChunkFrame(std::string const& frameText);
    void anything(host::Atoms const& atoms);
    void answerRequestFailure(std::string const& type, nlohmann::json const& request);
    void drainDocumentResponses();
    void readClipboard();
    void writeClipboard(nlohmann::json const& payload);
    void getUserSettings();
    void setUserSetting(nlohmann::json const& payload);
    // The bridge's "midi_input_config_request": the configuration of the settings as they load
    // (or as salvaged), without touching the settings cache.
    void answerMidiInputConfigRequest();
    // Replaces the kept settings with a copy the store loaded or wrote; ends a default fallback.
    void keepUserSettings(nlohmann::json settings);
    // Loads the settings file and keeps what it gives, read whole or salvaged; the failure's text
    // when it gives nothing (the kept settings are then untouched).
    std::optional<std::string> keepLoadedUserSettings();
    // Keeps the defaults because the file could not be loaded (a default fallback).
    void keepDefaultUserSettings();
    // Sends the report to the page unless it has been told in this failure episode. Never throws:
    // a report that cannot be sent is kept and sent by the next command that needs the settings.
    void tellPageOnce(nlohmann::json report);
    // Tells the page once per failure episode that the settings could not be loaded (the message
    // mended); `alreadySentToPage`: a reply has just said so, so only the episode is marked.
    void reportUserSettingsLoadFailure(std::string const& message, bool alreadySentToPage);
    // After a failed load: keeps what the load salvaged of a settings file that is a JSON object
    // and then tells the page once which of its keys were dropped; false when it salvaged nothing.
    bool keepSalvagedUserSettings(std::optional<host::UserSettingsSalvage>& salvage);
    void reportSalvage(host::UserSettingsSalvage const& salvage);
    void renderPerformance(nlohmann::json const& payload);
    void documentCommand(nlohmann::json const& payload);
    // Pop-out window messages and teardown.
    void externalWindowOpened();
    void getExternalWindowState();
    void closeExternalWindow();
    void externalWindowClosed();
    void notify(host::Atoms const& atoms);
    void persistExternalWindowGeometry(bool notifyPage);
    void releaseExternalWindowView();

    host::HostServices& m_host;
    host::HostObject& m_self;

    std::string m_inlet = kInletDescription;                                     // 1
    std::unique_ptr<host::Outlet> m_outlet;                                      // 2
    std::unique_ptr<host::HostClock> m_wakeTimer;                                // 3, scheduler thread
    host::WakeNotifier m_wakeNotifier;                                           // 4
    host::UserSettingsPaths m_userSettingsPaths;                                 // 5
    std::unique_ptr<host::PresetLibrary> m_rhythmPresetLibrary;                  // 6
    std::unique_ptr<host::PresetLibrary> m_gesturePresetLibrary;                 // 7
    host::PendingPersistenceTransactions m_pendingPersistenceTransactions;       // 8
    TriggerProgram m_triggerProgram;                                             // 9, in place
    TriggerProgramPlayer m_triggerPlayer;                                        // 10
    std::shared_ptr<DocumentSession> m_session;                                  // 11
    std::optional<nlohmann::json> m_userSettingsJson;                            // 12
    std::optional<UserSettingsSection> m_userSettingsSection;                    // 13
    // The kept settings are the defaults because the file could not be loaded; the page has been
    // told so (once, until a load or write succeeds again; a report the outlet refused does not
    // count).
    bool m_userSettingsOnDefaults = false;
    bool m_userSettingsFailureTold = false;
    std::optional<nlohmann::json> m_userSettingsReportUnsent;  // a report the outlet refused
    std::optional<host::ToCoreChunkAssembly> m_toCoreChunkAssembly;              // 14, main thread only
    // Set by the wake timer on the scheduler thread; the main thread discards the chunk
    // assembly before it next touches it, so the assembly itself is never shared.
    std::atomic<bool> m_toCoreChunkResetRequested{false};
    // 15-18: the trigger generation, the compile mailbox, whether this object started the
    // worker, and the result queue that installs programs on the main thread.
    TriggerCompileClient m_triggerCompile;                                       // 15-18
    // 19-20: the trigger reply slots and their zero-delay main-thread drain.
    TriggerTransportRouter m_triggerTransport;                                   // 19-20
    BridgeResponseQueue m_documentResponseQueue;                                 // 21
    std::unique_ptr<host::HostQueue> m_documentBridgeResponseQueue;              // 22
    std::unique_ptr<host::HostClock> m_externalWindowResizeTimer;                // 23, main thread
    std::unique_ptr<host::HostClock> m_externalWindowGeometryPersistTimer;       // 24, main thread
    // 25: the pop-out window's state joins here.
    host::MessageTable m_messages;                                               // 26
};

// Drops what the process-wide performance log collected (it is switched off by every construction).
void flushPerfLog();

}  // namespace tonquill
