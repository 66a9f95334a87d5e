// TriggerCompileWorker: the one process-wide thread that lowers revisions into trigger programs
// for every object. Jobs are queued by TriggerCompileClient; results go to each object's mailbox.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tonquill/external/trigger_compile_mailbox.hpp"
#include "tonquill/session/resolved_document_revision.hpp"

namespace tonquill {

struct TriggerCompileJob {
    std::weak_ptr<TriggerCompileMailbox> mailbox;  // does not keep the object alive
    std::uint64_t owner = 0;                       // the mailbox's address: replace and withdraw key
    ResolvedRevisionPtr revision;
    bool useRhythm = true;  // midiTriggersUseRhythm when the job was queued
    std::uint64_t generation = 0;
};

// Turns a job into a program; may throw (the worker turns exceptions into disabled programs).
using TriggerCompileLowering = std::function<LoweredTriggerProgram(TriggerCompileJob const&)>;

// The real lowering: the revision's plan through PerformancePlanCompiler, rhythm stripped when
// the job says so; "Resolved trigger revision is unavailable" without revision or plan.
LoweredTriggerProgram lowerTriggerCompileJob(TriggerCompileJob const& job);

class TriggerCompileWorker {
public:
    // Starts the thread; throws std::system_error when it cannot. An empty lowering means
    // lowerTriggerCompileJob (tests pass their own to hold the thread at a known point).
    explicit TriggerCompileWorker(TriggerCompileLowering lowering = {});
    // Drops queued jobs, lets a running compile finish and deliver, joins the thread.
    ~TriggerCompileWorker();
    TriggerCompileWorker(TriggerCompileWorker const&) = delete;
    TriggerCompileWorker& operator=(TriggerCompileWorker const&) = delete;

    // A queued job of the same owner is replaced in its queue position; else the job is appended.
    void submit(TriggerCompileJob job);
    // Withdraws every queued job of `owner`, keeping the order of the others.
    void removeJobsFor(std::uint64_t owner);
    std::size_t queuedJobs() const;

private:
    void run();
    void deliver(TriggerCompileJob const& job, LoweredTriggerProgram lowered);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<TriggerCompileJob> m_jobs;  // oldest first, at most one per owner
    bool m_stopping = false;
    TriggerCompileLowering m_lowering;
    std::thread m_thread;  // last: it starts once everything it uses is built
};

// The process-wide worker, built on first use and stopped and joined at process exit.
TriggerCompileWorker& ensureTriggerCompileWorker();

}  // namespace tonquill
