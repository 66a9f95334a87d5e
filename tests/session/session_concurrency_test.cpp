/*
 * Checks that DocumentSession keeps reads, renders, transaction-id claims and durability marks
 * moving while a mutation is parked inside its voicing search. It also checks that a revision
 * published around the mutation mutex during that window makes the pending command, restore or
 * settings refresh fail as stale. A Gate hooks the CountingCompiler's beforeVoicing callback, so
 * the worker started with std::async blocks there. The test thread waits in awaitEntered, acts,
 * then calls release. The order install, start worker, awaitEntered, act, release, get is
 * required: calling get before release would block forever, since the worker cannot finish.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "session_test_support.hpp"

namespace tonquill {
namespace {

using namespace testing;

// Holds the voicing search of the next resolution until released.
struct Gate {
    // Guards both flags and backs the one condition variable that both threads wait on.
    std::mutex mutex;
    std::condition_variable cv;
    // Set by the worker once it reaches the hook; awaitEntered waits for it.
    bool entered = false;
    // Set only by release and never reset, so after release every later voicing search passes
    // straight through.
    bool open = false;

    // The hook captures this, so the Gate must outlive every call the compiler can still make; the
    // loop test clears the hook before its Gate is destroyed.
    void install(CountingCompiler& compiler) {
        compiler.beforeVoicing = [this] {
            std::unique_lock lock(mutex);
            entered = true;
            cv.notify_all();
            // The predicate makes the wait return at once if release already ran, and it guards
            // against spurious wakeups.
            cv.wait(lock, [this] { return open; });
        };
    }
    void awaitEntered() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// The worker's change uses base 1, which is the revision the first edit publishes, so only the
// gate keeps it from finishing.
TEST(SessionConcurrency, ReadersAndRendersProceedDuringALongResolution) {
    SessionFixture f(chordSlots({"C", "G"}));
    // Makes revision 1 current while durable stays at 0, so the reads below can tell the two
    // apart.
    ASSERT_TRUE(f.edit({SetSlotVelocityEdit{{"s0"}, 80}}).ok());
    Gate gate;
    gate.install(*f.compiler);
    auto change = std::async(std::launch::async, [&] {
        return f.session.applySlotEdits({SetSlotChordEdit{"s1", "F"}}, nullptr, nullptr, nullptr, settings(), 1, "long");
    });
    // From here on the worker holds the mutation mutex until release, and each call below would
    // hang if it took that mutex.
    gate.awaitEntered();
    // The change holds the mutation mutex; none of these may wait for it.
    EXPECT_EQ(f.session.current()->revision, 1u);
    // A published revision is not durable until markDurable names it.
    EXPECT_EQ(f.session.durable()->revision, 0u);
    EXPECT_NE(f.session.find(0), nullptr);
    EXPECT_GT(f.session.render(0, BassDisposition::none).mainNotes.size(), 0u);
    EXPECT_NE(f.session.lowerTriggerProgram(1, 1, true), nullptr);
    EXPECT_TRUE(f.session.claimTransactionId("during"));
    // "t1" is the transaction id the fixture gave the edit at the top of the test.
    EXPECT_TRUE(f.session.markDurable(1, "t1"));  // a commit moves only durable
    auto view = std::async(std::launch::async, [&] { return f.session.currentAfterMutations(); });
    // A 50 ms timeout shows that currentAfterMutations blocks behind the running mutation, unlike
    // current().
    EXPECT_EQ(view.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate.release();
    auto const result = change.get();
    ASSERT_TRUE(result.ok()) << result.message;
    // Revision 2 is base 1 plus one.
    EXPECT_EQ(result.revision->revision, 2u);
    EXPECT_EQ(view.get(), result.revision);  // the view waited for the publication
    // Still 1 from markDurable, because publishing revision 2 did not move durable.
    EXPECT_EQ(f.session.durable()->revision, 1u);
}

// An intruder copied from revision 0 and relabelled as revision 1 is published while the change is
// parked; once released, the change must refuse and leave the intruder current.
TEST(SessionConcurrency, APublicationAroundTheMutationMutexMakesTheChangeStale) {
    SessionFixture f(chordSlots({"C", "G"}));
    Gate gate;
    gate.install(*f.compiler);
    auto change = std::async(std::launch::async, [&] {
        return f.session.applySlotEdits({SetSlotChordEdit{"s1", "F"}}, nullptr, nullptr, nullptr, settings(), 0, "long");
    });
    gate.awaitEntered();
    auto intruder = std::make_shared<ResolvedDocumentRevision>(*f.session.current());
    intruder->revision = 1;
    intruder->transactionId = "intruder";
    DocumentSessionTestAccess::publishAround(f.session, intruder);
    gate.release();
    auto const result = change.get();
    EXPECT_EQ(result.code, "document_revision_stale");
    EXPECT_EQ(result.message, "Document command became stale while musical state was resolving");
    EXPECT_EQ(result.revision, nullptr);
    EXPECT_EQ(f.session.current(), intruder);
}

// Iteration 0 runs a project restore and iteration 1 runs a settings refresh, each parked at the
// gate while an intruder with a higher revision is published.
TEST(SessionConcurrency, StaleRestoreAndRefreshAreRefused) {
    SessionFixture f(chordSlots({"C"}));
    for (int which = 0; which < 2; ++which) {
        Gate gate;
        gate.install(*f.compiler);
        auto work = std::async(std::launch::async, [&] {
            return which == 0 ? f.session.restoreProjectSnapshot(documentJson(chordSlots({"D"})), settings(), "snap")
                              : f.session.refreshSettings(settings(), f.base(), "refresh");
        });
        gate.awaitEntered();
        auto intruder = std::make_shared<ResolvedDocumentRevision>(*f.session.current());
        // Raising the revision number is enough for the session to see the state as moved on.
        intruder->revision += 1;
        DocumentSessionTestAccess::publishAround(f.session, intruder);
        gate.release();
        auto const result = work.get();
        EXPECT_EQ(result.code, "document_revision_stale");
        EXPECT_EQ(result.message, which == 0 ? "Project restore became stale while musical state was resolving"
                                             : "User settings changed while musical state was resolving");
        EXPECT_EQ(f.session.current(), intruder);
        // Gate is destroyed at the end of each iteration, so the hook that captured it must be
        // dropped before the next pass or teardown.
        f.compiler->beforeVoicing = nullptr;
    }
}

}  // namespace
}  // namespace tonquill
