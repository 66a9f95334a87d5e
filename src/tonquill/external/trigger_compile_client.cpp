/*
 * Turns compile requests into generation-numbered jobs for a compile worker and installs their
 * results on the main thread through a host queue, which the mailbox's notify function sets. Each
 * request raises m_generation, withdraws this client's queued job and discards any finished but
 * uninstalled result. It then either installs the empty default program at once (no revision, or
 * settings fail to load) or submits a job. installResult takes the mailbox result under its mutex
 * and installs it only when both the result's and the program's generation equal the current one.
 * Every install stops the player before overwriting the program and sends a "trigger_program"
 * status.
 */
#include "tonquill/external/trigger_compile_client.hpp"

#include <utility>

namespace tonquill {

namespace {

// The default program, built once: assigning it avoids a 5.5 MB temporary on the stack.
TriggerProgram const& defaultTriggerProgram() {
    // A function-local static is initialised once, with thread-safe initialisation, on first call,
    // and lives until program exit.
    static std::unique_ptr<TriggerProgram> const program = makeEmptyTriggerProgram();
    return *program;
}

}  // namespace

nlohmann::json triggerProgramStatusJson(TriggerProgram const& program, std::string const& error) {
    return {{"schemaVersion", program.schemaVersion},
            {"generation", program.generation},
            {"enabled", program.enabled},
            {"error", error}};
}

TriggerCompileClient::TriggerCompileClient(host::HostServices& host, TriggerProgram& program,
                                           TriggerProgramPlayer& player, TriggerCompileHooks hooks)
    : m_program(program),
      m_player(player),
      m_hooks(std::move(hooks)),
      m_mailbox(std::make_shared<TriggerCompileMailbox>()),
      m_resultQueue(host.makeQueue([this] {
          try {
              installResult();
          } catch (...) {
              // Nothing may leave a queue task into the host.
          }
      })) {
    // Without a hook the process-wide worker is used, created on its first use.
    if (!m_hooks.worker) {
        m_hooks.worker = &ensureTriggerCompileWorker;
    }
    host::HostQueue* queue = m_resultQueue.get();
    // notify is set under the mailbox mutex because the worker reads and calls it under that same
    // lock; the raw queue pointer it captures stays in use only until shutdown clears notify.
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->notify = [queue] { queue->set(); };
}

TriggerCompileClient::~TriggerCompileClient() { shutdown(); }

std::uint64_t TriggerCompileClient::owner() const {
    // The mailbox address is the owner key: the worker uses it to replace or withdraw this
    // client's jobs.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_mailbox.get()));
}

TriggerCompileWorker& TriggerCompileClient::worker() { return m_hooks.worker(); }

void TriggerCompileClient::requestCompile(ResolvedRevisionPtr revision) {
    if (revision == nullptr && m_hooks.currentRevision) {
        revision = m_hooks.currentRevision();
    }
    // The generation is raised before any early return, so a result already in flight becomes
    // stale. Example: job 3 is running and a new request makes m_generation 4; job 3's result then
    // fails the check in installResult.
    std::uint64_t const generation = ++m_generation;
    detach();
    if (revision == nullptr) {
        installDefault(generation, "Trigger project state is unavailable");
        return;
    }
    // disableProgram always installs here, because the generation it is given was just made
    // current.
    if (std::optional<std::string> failure = m_hooks.ensureUserSettingsLoaded()) {
        disableProgram(generation, *failure);
        return;
    }
    // Set before anything that can throw, so detach and shutdown withdraw jobs from then on.
    m_usesWorker = true;
    bool const useRhythm = m_hooks.userSettingsJson().at("midiTriggersUseRhythm").get<bool>();
    TriggerCompileWorker& compileWorker = worker();
    compileWorker.submit(TriggerCompileJob{m_mailbox, owner(), std::move(revision), useRhythm, generation});
}

void TriggerCompileClient::detach() {
    // The guard skips the worker hook, and so avoids creating the default worker, when nothing was
    // ever submitted.
    if (m_usesWorker) {
        worker().removeJobsFor(owner());
    }
    // A job the worker has already taken is not stopped here; its result is dropped later by
    // generation.
    std::optional<TriggerCompileResult> discarded;  // freed outside the lock
    std::lock_guard lock(m_mailbox->mutex);
    discarded = std::move(m_mailbox->result);
    // A moved-from optional still holds a value, so it is reset explicitly.
    m_mailbox->result.reset();
}

void TriggerCompileClient::disableProgram(std::uint64_t generation, std::string const& error) {
    if (generation != m_generation) {
        return;
    }
    installDefault(generation, error);
}

void TriggerCompileClient::installDefault(std::uint64_t generation, std::string const& error) {
    m_player.stop();
    // Copies the shared default, then stamps the current generation so the status reports it.
    m_program = defaultTriggerProgram();
    m_program.generation = generation;
    m_hooks.sendToBridge("trigger_program", triggerProgramStatusJson(m_program, error));
}

void TriggerCompileClient::installResult() {
    std::optional<TriggerCompileResult> result;
    {
        std::lock_guard lock(m_mailbox->mutex);
        result = std::move(m_mailbox->result);
        m_mailbox->result.reset();
    }
    if (!result.has_value()) {
        return;
    }
    // A result for an older request is dropped whatever it holds: it must not disable or
    // replace the program of a newer one.
    if (result->generation != m_generation) {
        return;
    }
    if (result->lowered.program == nullptr) {
        disableProgram(m_generation, "Trigger compilation returned no program");
        return;
    }
    // The program's own generation is checked too; lowering stamps it with the job's generation.
    if (result->lowered.program->generation != m_generation) {
        return;
    }
    install(*result->lowered.program, result->lowered.error);
}

void TriggerCompileClient::install(TriggerProgram const& program, std::string const& error) {
    m_player.stop();
    m_program = program;
    m_hooks.sendToBridge("trigger_program", triggerProgramStatusJson(m_program, error));
    if (m_hooks.afterInstall) {
        m_hooks.afterInstall();
    }
}

// After the locked block, no notify call can still be running, because deliver holds the same
// mutex while calling it; any later delivery sees an empty notify and is dropped.
void TriggerCompileClient::shutdown() {
    if (m_usesWorker) {
        worker().removeJobsFor(owner());
    }
    std::optional<TriggerCompileResult> discarded;
    {
        std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->notify = nullptr;
        discarded = std::move(m_mailbox->result);
        m_mailbox->result.reset();
    }
    if (m_resultQueue != nullptr) {
        m_resultQueue->unset();
    }
}

}  // namespace tonquill
