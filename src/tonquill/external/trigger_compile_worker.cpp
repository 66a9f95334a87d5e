/*
 * Runs one background thread that lowers queued compile jobs in queue order and leaves each result
 * in its job's mailbox. submit keeps at most one queued job per owner by replacing it in place,
 * and removeJobsFor withdraws an owner's jobs. run takes the front job under m_mutex, lowers it
 * outside the lock and turns any exception into an empty program carrying the error text. deliver
 * stores the result only while the mailbox exists and has a notify function. Destruction drops the
 * queued jobs and joins the thread once its current job is done.
 */
#include "tonquill/external/trigger_compile_worker.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "tonquill/performance/performance_plan_compiler.hpp"

namespace tonquill {

namespace {

// The empty program carries the job's generation, so the client's generation checks accept it and
// it is installed along with the error text.
LoweredTriggerProgram failedProgram(std::uint64_t generation, std::string error) {
    LoweredTriggerProgram lowered;
    lowered.program = makeEmptyTriggerProgram();
    lowered.program->generation = generation;
    lowered.error = std::move(error);
    return lowered;
}

}  // namespace

LoweredTriggerProgram lowerTriggerCompileJob(TriggerCompileJob const& job) {
    // run catches this and reports the message through failedProgram.
    if (job.revision == nullptr || job.revision->plan == nullptr) {
        throw std::runtime_error("Resolved trigger revision is unavailable");
    }
    LoweredTriggerProgram lowered = PerformancePlanCompiler{}.lowerTriggerProgram(*job.revision->plan, job.generation);
    // Rhythm is removed only when the setting is off and lowering produced a program.
    if (!job.useRhythm && lowered.program != nullptr) {
        stripTriggerRhythm(*lowered.program);
    }
    return lowered;
}

TriggerCompileWorker::TriggerCompileWorker(TriggerCompileLowering lowering)
    : m_lowering(lowering ? std::move(lowering) : TriggerCompileLowering(&lowerTriggerCompileJob)),
      m_thread([this] { run(); }) {}

TriggerCompileWorker::~TriggerCompileWorker() {
    // The jobs are swapped out under the lock and destroyed after it is released; they are never
    // lowered or delivered.
    std::vector<TriggerCompileJob> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    // The join waits for a job already being lowered, which is still delivered, because m_stopping
    // is checked only at the top of run's loop.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TriggerCompileWorker::submit(TriggerCompileJob job) {
    {
        std::lock_guard lock(m_mutex);
        bool replaced = false;
        // A newer job takes the older one's place in the queue. Example: if owner A's generation 3
        // is queued and generation 4 arrives, 3 is never compiled.
        for (TriggerCompileJob& queued : m_jobs) {
            if (queued.owner == job.owner) {
                queued = std::move(job);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            m_jobs.push_back(std::move(job));
        }
    }
    m_wake.notify_one();
}

void TriggerCompileWorker::removeJobsFor(std::uint64_t owner) {
    std::vector<TriggerCompileJob> withdrawn;  // revisions are released outside the lock
    std::lock_guard lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->owner == owner) {
            withdrawn.push_back(std::move(*it));
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t TriggerCompileWorker::queuedJobs() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

void TriggerCompileWorker::run() {
    for (;;) {
        TriggerCompileJob job;
        {
            std::unique_lock lock(m_mutex);
            // The predicate handles spurious wakeups; m_stopping is checked first, so queued jobs
            // are not run once stopping.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.erase(m_jobs.begin());
        }
        LoweredTriggerProgram lowered;
        try {
            lowered = m_lowering(job);
        } catch (std::exception const& error) {
            lowered = failedProgram(job.generation, error.what());
        } catch (...) {
            lowered = failedProgram(job.generation, "Trigger program compilation failed");
        }
        deliver(job, std::move(lowered));
    }
}

void TriggerCompileWorker::deliver(TriggerCompileJob const& job, LoweredTriggerProgram lowered) {
    // A mailbox that has expired means its client is gone, so the result is dropped.
    std::shared_ptr<TriggerCompileMailbox> mailbox = job.mailbox.lock();
    if (mailbox == nullptr) {
        return;
    }
    // An older result that was never installed is overwritten, so only the newest is kept.
    std::optional<TriggerCompileResult> replaced;  // freed after the mailbox is unlocked
    std::lock_guard lock(mailbox->mutex);
    if (!mailbox->notify) {
        return;
    }
    replaced = std::move(mailbox->result);
    mailbox->result = TriggerCompileResult{job.generation, std::move(lowered)};
    // notify runs with the mailbox mutex held; the client's notify only sets its queue, and
    // installResult later takes this mutex itself.
    mailbox->notify();
}

TriggerCompileWorker& ensureTriggerCompileWorker() {
    // Created on first call with thread-safe initialisation; its destructor joins the thread at
    // program exit.
    static TriggerCompileWorker worker;
    return worker;
}

}  // namespace tonquill
