// The trigger compile worker and one object's compile client: generations, stale results,
// withdrawal, teardown during a compile and worker shutdown with queued jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../performance/trigger_row_builders.hpp"
#include "tonquill/external/trigger_compile_client.hpp"
#include "tonquill/external/trigger_compile_worker.hpp"
#include "tonquill/platform/stand_in_host.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::chordRow;
using testing::rhythmRow;

// The phrase length is 4 beats per row: one row gives 4.0 and two give 8.0. Rhythm is always
// enabled in the plan, so only the setting can strip it.
ResolvedRevisionPtr revisionWithRows(std::uint64_t number, std::vector<TriggerRow> rows) {
    auto plan = std::make_shared<ResolvedPerformancePlan>();
    plan->phraseLengthBeats = 4.0 * static_cast<double>(rows.size());
    plan->rhythmEnabled = true;
    plan->rows = std::move(rows);
    auto revision = std::make_shared<ResolvedDocumentRevision>();
    revision->revision = number;
    revision->plan = std::move(plan);
    return revision;
}

// A lowering that holds each job until the test releases its generation.
class GatedLowering {
public:
    // Records the start, then blocks the worker thread until the test releases this generation.
    // Afterwards it throws, returns an empty program, or runs the real lowering, as the test
    // marked.
    LoweredTriggerProgram operator()(TriggerCompileJob const& job) {
        std::unique_lock lock(m_mutex);
        m_started.push_back(job.generation);
        // The same condition variable serves both directions, so `waitStarted` wakes on starts and
        // `operator()` wakes on releases.
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released.count(job.generation) != 0; });
        if (m_throwFor.count(job.generation) != 0) throw std::runtime_error("lowering broke");
        if (m_nullFor.count(job.generation) != 0) return {};
        // The lock is dropped before the real lowering so the test thread can release or inspect
        // other generations meanwhile.
        lock.unlock();
        return lowerTriggerCompileJob(job);
    }
    void release(std::uint64_t generation) {
        std::lock_guard lock(m_mutex);
        m_released.insert(generation);
        m_changed.notify_all();
    }
    // Counts starts rather than distinct generations, so generation 1 of two different clients
    // counts twice.
    void waitStarted(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started.size() >= count; });
    }
    std::vector<std::uint64_t> started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    void failWithNull(std::uint64_t generation) {
        std::lock_guard lock(m_mutex);
        m_nullFor.insert(generation);
    }
    void failWithThrow(std::uint64_t generation) {
        std::lock_guard lock(m_mutex);
        m_throwFor.insert(generation);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint64_t> m_started;
    // Releases and failures are keyed only by generation number. Releasing 1 frees every client's
    // generation 1 at once.
    std::set<std::uint64_t> m_released, m_nullFor, m_throwFor;
};

struct Sent {
    std::string type;
    json payload;
};

class TriggerCompileTest : public ::testing::Test {
protected:
    // The worker calls back into `gate` through `this`, so every job it runs uses the fixture's
    // gate.
    TriggerCompileTest()
        : program(makeEmptyTriggerProgram()),
          player(std::make_unique<TriggerProgramPlayer>()),
          worker(std::make_unique<TriggerCompileWorker>([this](TriggerCompileJob const& job) { return gate(job); })) {
        client = makeClient();
    }
    // The client goes first so it withdraws its jobs. Releasing generations 0 to 15 unblocks any
    // job still waiting in `gate`, and then the worker is destroyed, with `gate` still alive.
    ~TriggerCompileTest() override {
        client.reset();
        for (std::uint64_t g = 0; g < 16; ++g) gate.release(g);
        worker.reset();
    }

    // The hooks read fixture fields at call time, so a test can change the revision, settings or
    // settings error between requests. Every client made here installs into the same program and
    // player.
    std::unique_ptr<TriggerCompileClient> makeClient() {
        TriggerCompileHooks hooks;
        hooks.currentRevision = [this] { return current; };
        hooks.ensureUserSettingsLoaded = [this]() -> std::optional<std::string> { return settingsError; };
        hooks.userSettingsJson = [this]() -> json const& { return settings; };
        hooks.sendToBridge = [this](std::string const& type, json const& payload) { sent.push_back({type, payload}); };
        hooks.worker = [this]() -> TriggerCompileWorker& { return *worker; };
        return std::make_unique<TriggerCompileClient>(host, *program, *player, std::move(hooks));
    }

    // Waits until the worker has left a result of `generation` in the mailbox.
    void waitForResult(std::uint64_t generation) { waitForResult(*client, generation); }
    // Polls under the mailbox mutex for up to 5000 one-millisecond sleeps. It returns only when
    // the result carries this exact generation.
    void waitForResult(TriggerCompileClient& owner, std::uint64_t generation) {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(owner.mailbox()->mutex);
                if (owner.mailbox()->result && owner.mailbox()->result->generation == generation) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "no result for generation " << generation;
    }

    // The request raises the generation, the gate lets that generation run, and the main-thread
    // pass hands the mailbox result to the client, which installs and reports it.
    void compileAndInstall(ResolvedRevisionPtr revision) {
        client->requestCompile(std::move(revision));
        gate.release(client->generation());
        waitForResult(client->generation());
        host.runMainThread();
    }

    host::StandInHost host;
    std::unique_ptr<TriggerProgram> program;
    std::unique_ptr<TriggerProgramPlayer> player;
    GatedLowering gate;
    std::unique_ptr<TriggerCompileWorker> worker;
    std::unique_ptr<TriggerCompileClient> client;
    ResolvedRevisionPtr current;
    std::optional<std::string> settingsError;
    json settings = {{"midiTriggersUseRhythm", true}};
    std::vector<Sent> sent;
};

// Builds the status payload every `trigger_program` carries, at schema version 6.
json status(std::uint64_t generation, bool enabled, std::string const& error) {
    return {{"schemaVersion", 6}, {"generation", generation}, {"enabled", enabled}, {"error", error}};
}

// With no revision at all, the client installs a disabled program at once, without the worker,
// still raising the generation to 1.
TEST_F(TriggerCompileTest, RequestWithoutRevisionInstallsDisabledProgram) {
    client->requestCompile();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "trigger_program");
    EXPECT_EQ(sent[0].payload, status(1, false, "Trigger project state is unavailable"));
    EXPECT_EQ(program->generation, 1u);
    EXPECT_FALSE(client->usesWorker());
}

TEST_F(TriggerCompileTest, CompiledProgramIsInstalledAndReported) {
    current = revisionWithRows(0, {chordRow({60, 64, 67}), chordRow({62, 65, 69})});
    compileAndInstall(nullptr);  // null: the session's latest
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, status(1, true, ""));
    EXPECT_TRUE(program->enabled);
    // Generation 1 is installed with the second chord's third pitch, 69. A row past the plan's two
    // has chord 0.
    EXPECT_EQ(program->rows[1].pages[0].pitch[2], 69);
    EXPECT_EQ(program->rows[2].chord, 0);
}

TEST_F(TriggerCompileTest, StaleResultIsDroppedAndOnlyTheNewestIsReported) {
    client->requestCompile(revisionWithRows(1, {chordRow({60})}));
    // The test waits until generation 1 is being lowered, so the second request cannot replace it
    // in the queue.
    gate.waitStarted(1);  // generation 1 is being lowered
    client->requestCompile(revisionWithRows(2, {chordRow({61})}));
    gate.release(1);
    waitForResult(1);
    host.runMainThread();
    EXPECT_TRUE(sent.empty());
    // Generation 1 finished after generation 2 was requested. It is dropped unsent, and the
    // program keeps its starting generation 0.
    EXPECT_EQ(program->generation, 0u);

    gate.release(2);
    waitForResult(2);
    host.runMainThread();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, status(2, true, ""));
    EXPECT_EQ(program->rows[0].pages[0].pitch[0], 61);
}

TEST_F(TriggerCompileTest, StaleResultWithoutProgramDoesNotDisableTheNewest) {
    current = revisionWithRows(0, {chordRow({60})});
    compileAndInstall(nullptr);
    sent.clear();
    gate.failWithNull(2);
    client->requestCompile(revisionWithRows(1, {chordRow({62})}));
    // Two starts means generation 1 from the install above and generation 2 now running.
    gate.waitStarted(2);
    client->requestCompile(revisionWithRows(2, {chordRow({64})}));
    gate.release(2);
    waitForResult(2);
    host.runMainThread();
    EXPECT_TRUE(sent.empty());
    // Generation 2's empty result is stale once 3 is requested, so it neither reports nor disables
    // the installed program.
    EXPECT_TRUE(program->enabled);

    gate.failWithNull(3);
    gate.release(3);
    waitForResult(3);
    host.runMainThread();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, status(3, false, "Trigger compilation returned no program"));
}

TEST_F(TriggerCompileTest, QueuedJobOfTheSameObjectIsReplaced) {
    client->requestCompile(revisionWithRows(1, {chordRow({60})}));
    gate.waitStarted(1);
    client->requestCompile(revisionWithRows(2, {chordRow({62})}));
    client->requestCompile(revisionWithRows(3, {chordRow({64})}));
    // Generation 1 is running; 3 replaced 2 in the queue rather than joining it. Generation 2
    // never reaches the gate.
    EXPECT_EQ(worker->queuedJobs(), 1u);
    gate.release(1);
    gate.release(3);
    waitForResult(3);
    host.runMainThread();
    EXPECT_EQ(gate.started(), (std::vector<std::uint64_t>{1, 3}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, status(3, true, ""));
}

TEST_F(TriggerCompileTest, RollbackToAnOlderRevisionIsCompiled) {
    ResolvedRevisionPtr first = revisionWithRows(1, {chordRow({60})});
    compileAndInstall(first);
    compileAndInstall(revisionWithRows(2, {chordRow({60}), chordRow({65}), chordRow({67})}));
    EXPECT_EQ(program->rows[2].chord, 1);
    // The very same revision pointer is compiled again as a new generation. The one-row plan sets
    // row 1's chord back to 0 and the phrase length to 4.0.
    compileAndInstall(first);  // the session rolled back to revision 1's plan
    EXPECT_EQ(program->generation, 3u);
    EXPECT_EQ(program->rows[1].chord, 0);
    EXPECT_EQ(program->phraseLengthBeats, 4.0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].payload, status(3, true, ""));
}

TEST_F(TriggerCompileTest, RhythmIsStrippedWhenTheSettingIsOff) {
    settings["midiTriggersUseRhythm"] = false;
    // One rhythm row with the setting off: the program stays enabled, but the row loses its rhythm
    // and steps.
    compileAndInstall(revisionWithRows(1, {rhythmRow({60}, 2, 4.0, 4.0, 1.0)}));
    EXPECT_TRUE(program->enabled);
    EXPECT_FALSE(program->rhythmEnabled);
    EXPECT_EQ(program->rows[0].rhythmic, 0);
    EXPECT_EQ(program->rows[0].stepCount, 0);
}

TEST_F(TriggerCompileTest, FailuresInstallDisabledPrograms) {
    settingsError = "settings unreadable";
    client->requestCompile(revisionWithRows(1, {chordRow({60})}));
    // The error is cleared right after the request, so it must have been read when the request was
    // made.
    settingsError.reset();
    gate.failWithThrow(2);
    compileAndInstall(revisionWithRows(2, {chordRow({60})}));
    compileAndInstall(revisionWithRows(3, {}));  // no revision plan at all below
    auto noPlan = std::make_shared<ResolvedDocumentRevision>();
    compileAndInstall(noPlan);
    // A plan of 129 rows is refused for exceeding the row limit.
    compileAndInstall(revisionWithRows(5, std::vector<TriggerRow>(129, chordRow({60}))));
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].payload, status(1, false, "settings unreadable"));
    EXPECT_EQ(sent[1].payload, status(2, false, "lowering broke"));
    EXPECT_EQ(sent[2].payload, status(3, false, ""));
    EXPECT_EQ(sent[3].payload, status(4, false, "Resolved trigger revision is unavailable"));
    EXPECT_EQ(sent[4].payload, status(5, false, "Resolved performance plan exceeds the trigger row limit"));
}

TEST_F(TriggerCompileTest, SettingsWithoutTheRhythmFlagThrowAfterRaisingTheGeneration) {
    settings = json::object();
    // `requestCompile` reads `midiTriggersUseRhythm` and throws when it is absent. By then the
    // generation is already 1, and nothing was queued.
    EXPECT_THROW(client->requestCompile(revisionWithRows(1, {chordRow({60})})), json::out_of_range);
    EXPECT_EQ(client->generation(), 1u);
    EXPECT_EQ(worker->queuedJobs(), 0u);
}

TEST_F(TriggerCompileTest, TeardownDuringACompileDeliversNothing) {
    auto other = makeClient();
    client->requestCompile(revisionWithRows(1, {chordRow({60})}));
    gate.waitStarted(1);
    // The other client's own generation 1 queues behind this client's running job.
    other->requestCompile(revisionWithRows(1, {chordRow({62})}));  // generation 1 of the other object
    client->requestCompile(revisionWithRows(2, {chordRow({64})}));  // queued, then withdrawn
    // Destroying the client withdraws its queued generation 2 but leaves the other object's job.
    client.reset();
    EXPECT_EQ(worker->queuedJobs(), 1u);  // the other object's job stays
    gate.release(1);
    waitForResult(*other, 1);
    host.runMainThread();
    // Both starts are generation 1, one per client. The destroyed client's result is delivered
    // nowhere.
    EXPECT_EQ(gate.started(), (std::vector<std::uint64_t>{1, 1}));
    ASSERT_EQ(sent.size(), 1u);  // only the other object's program
    EXPECT_EQ(program->rows[0].pages[0].pitch[0], 62);
    other.reset();
}

TEST(TriggerCompileWorker, ShutdownDropsQueuedJobsAndFinishesTheRunningOne) {
    GatedLowering gate;
    auto worker = std::make_unique<TriggerCompileWorker>([&](TriggerCompileJob const& job) { return gate(job); });
    std::vector<std::shared_ptr<TriggerCompileMailbox>> mailboxes;
    std::atomic<int> notified{0};
    for (std::uint64_t g = 1; g <= 3; ++g) {
        auto mailbox = std::make_shared<TriggerCompileMailbox>();
        mailbox->notify = [&] { ++notified; };
        // Each job has a different owner key, the last field, so submitting does not replace an
        // earlier job.
        worker->submit({mailbox, g, revisionWithRows(g, {chordRow({60})}), true, g});
        mailboxes.push_back(mailbox);
    }
    gate.waitStarted(1);
    std::thread stopper([&] { worker.reset(); });
    // The sleep gives the destructor time to begin shutting down before the running job is
    // released.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the shutdown has begun
    gate.release(1);
    gate.release(2);
    gate.release(3);
    stopper.join();
    // Only the job that was already running was lowered. The two queued jobs were dropped without
    // a notification or a result.
    EXPECT_EQ(gate.started(), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(notified.load(), 1);
    ASSERT_TRUE(mailboxes[0]->result.has_value());
    EXPECT_TRUE(mailboxes[0]->result->lowered.program->enabled);
    EXPECT_FALSE(mailboxes[1]->result.has_value());
}

TEST(TriggerCompileWorker, RemoveJobsForKeepsOtherOwnersInOrder) {
    GatedLowering gate;
    TriggerCompileWorker worker([&](TriggerCompileJob const& job) { return gate(job); });
    auto mailbox = std::make_shared<TriggerCompileMailbox>();
    // One mailbox, but four owner keys. Removal below goes by owner key, not by mailbox.
    worker.submit({mailbox, 1, nullptr, true, 1});
    gate.waitStarted(1);
    worker.submit({mailbox, 2, nullptr, true, 2});
    worker.submit({mailbox, 3, nullptr, true, 3});
    worker.submit({mailbox, 4, nullptr, true, 4});
    // Removes only the job with owner key 3; jobs 2 and 4 stay queued in their order.
    worker.removeJobsFor(3);
    EXPECT_EQ(worker.queuedJobs(), 2u);
    for (std::uint64_t g = 1; g <= 4; ++g) gate.release(g);
    // Three starts: the running job 1, then 2 and 4 in submission order.
    gate.waitStarted(3);
    EXPECT_EQ(gate.started(), (std::vector<std::uint64_t>{1, 2, 4}));
}

}  // namespace
}  // namespace tonquill
