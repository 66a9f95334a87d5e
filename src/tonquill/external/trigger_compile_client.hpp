// TriggerCompileClient: one object's side of the compile worker: generations, the mailbox, the
// main-thread queue that installs the newest program and the "trigger_program" status message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/external/trigger_compile_mailbox.hpp"
#include "tonquill/external/trigger_compile_worker.hpp"
#include "tonquill/performance/trigger_program.hpp"
#include "tonquill/performance/trigger_program_player.hpp"
#include "tonquill/platform/host_queue.hpp"
#include "tonquill/platform/host_services.hpp"
#include "tonquill/session/resolved_document_revision.hpp"

namespace tonquill {

// What the client needs of its object.
struct TriggerCompileHooks {
    std::function<ResolvedRevisionPtr()> currentRevision;  // the session's latest, or null
    // Fills the object's settings cache when it is empty; the load error text on failure.
    std::function<std::optional<std::string>()> ensureUserSettingsLoaded;
    std::function<nlohmann::json const&()> userSettingsJson;  // the cache, once loaded
    std::function<void(std::string const& type, nlohmann::json const& payload)> sendToBridge;
    std::function<void()> afterInstall;              // optional: flush the performance log
    std::function<TriggerCompileWorker&()> worker;   // optional: the process-wide worker
};

class TriggerCompileClient {
public:
    // program and player are the object's installed program and its player; both must outlive
    // the client. Installs the mailbox's notify function (a run of the result queue).
    TriggerCompileClient(host::HostServices& host, TriggerProgram& program, TriggerProgramPlayer& player,
                         TriggerCompileHooks hooks);
    ~TriggerCompileClient();  // shutdown()
    TriggerCompileClient(TriggerCompileClient const&) = delete;
    TriggerCompileClient& operator=(TriggerCompileClient const&) = delete;

    // Main thread. Null means the session's latest revision. Any revision is accepted, also one
    // older than the installed program's (a rollback): only generations decide what is newest.
    // Throws the JSON library's error when the cached settings lack a boolean
    // "midiTriggersUseRhythm", and std::system_error when the worker cannot start; the
    // generation has been raised and older work withdrawn by then.
    void requestCompile(ResolvedRevisionPtr revision = nullptr);

    // Withdraws this object's queued job and discards a finished, uninstalled result.
    void detach();

    // Installs a disabled program with generation g and reports it, unless g is stale.
    void disableProgram(std::uint64_t generation, std::string const& error);

    // The result queue's task: installs the newest result, drops a stale one.
    void installResult();

    // Object teardown: withdraw jobs, clear notify and result, cancel the queue. Idempotent;
    // afterwards no result reaches this object.
    void shutdown();

    std::uint64_t generation() const { return m_generation; }
    bool usesWorker() const { return m_usesWorker; }
    std::shared_ptr<TriggerCompileMailbox> const& mailbox() const { return m_mailbox; }

private:
    std::uint64_t owner() const;
    TriggerCompileWorker& worker();
    void install(TriggerProgram const& program, std::string const& error);
    void installDefault(std::uint64_t generation, std::string const& error);

    TriggerProgram& m_program;
    TriggerProgramPlayer& m_player;
    TriggerCompileHooks m_hooks;
    std::uint64_t m_generation = 0;
    std::shared_ptr<TriggerCompileMailbox> m_mailbox;
    bool m_usesWorker = false;
    std::unique_ptr<host::HostQueue> m_resultQueue;
};

// The "trigger_program" status payload of an installed program.
nlohmann::json triggerProgramStatusJson(TriggerProgram const& program, std::string const& error);

}  // namespace tonquill
