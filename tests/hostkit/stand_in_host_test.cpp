/*
 * Tests for StandInHost, a host that runs everything in one process with virtual time and a main
 * thread driven by the test. Registration builds one probe instance of a class to read its message
 * table. Messages sent from other threads wait until runMainThread drains them in order. Clocks
 * fire only when advance moves virtual time, and they run either on the main thread or on a
 * scheduler thread. The tests also cover coalescing queues, power-notification registrations and
 * the on-disk bundle layout that makeStandInBundle writes.
 */
#include "tonquill/platform/stand_in_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tonquill::host {
namespace {

using namespace std::chrono_literals;

TEST(AtomText, FollowsTheKitsConversion) {
    struct Named final : HostObject {
        std::string className() const override { return "jweb"; }
    } named;
    struct Case {
        Atom atom;
        std::string text;
    };
    // Reals print with six decimals, so 1e-9 prints as 0.000000. An object atom prints its
    // className(), a null object prints NULL, and a default-built Atom prints a question mark.
    Case const cases[] = {
        {Atom::symbol("{\"a\":1}"), "{\"a\":1}"}, {Atom::integer(-42), "-42"},      {Atom::real(2.5), "2.500000"},
        {Atom::real(1e-9), "0.000000"},           {Atom::object(&named), "jweb"},   {Atom::object(nullptr), "NULL"},
        {Atom::semicolon(), ";"},                 {Atom::comma(), ","},            {Atom(), "?"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(atomText(c.atom), c.text);
    }
    // Asking for index 1 of a one-atom list gives an empty string instead of failing.
    EXPECT_EQ(atomTextAt({Atom::integer(1)}, 1), "");
}

// A small registered object: records what its messages saw and owns host resources.
class Recorder final : public HostedObject {
public:
    // The outlet is made through the host before any handler is added, so the ping handler can
    // forward every ping atom list on it as "pong". The handler also logs which thread ran it,
    // which lets later tests check that queued messages land on the main thread.
    Recorder(ObjectContext& context, std::vector<std::string>& log) : m_outlet(context.host.makeOutlet(context.self, "out")) {
        ++constructed;
        m_messages.add("ping", [this, &log, host = &context.host](Atoms const& atoms) {
            log.push_back("ping " + atomTextAt(atoms, 0) + (host->isMainThread() ? " main" : " other"));
            m_outlet->send("pong", atoms);
        });
        // Selectors with no handler of their own reach "anything" with the selector as atom 0.
        // Sending "unknown" therefore logs "anything unknown".
        m_messages.add("anything", [&log](Atoms const& atoms) { log.push_back("anything " + atomTextAt(atoms, 0)); });
    }
    ~Recorder() override { ++destroyed; }
    MessageTable const& messages() const override { return m_messages; }
    std::string inletDescription() const override { return "in"; }
    std::string outletDescription() const override { return "out"; }

    // These counters are static and shared by every test, so a test that counts instances must
    // reset them first.
    static inline int constructed = 0;
    static inline int destroyed = 0;

private:
    std::unique_ptr<Outlet> m_outlet;
    MessageTable m_messages;
};

// The factory ignores its creation arguments. The log is captured by reference, so it must outlive
// every object the host builds from this class.
ObjectClass recorderClass(std::vector<std::string>& log) {
    return {"recorder", "box", [&log](ObjectContext& context, Atoms const&) -> std::unique_ptr<HostedObject> {
                return std::make_unique<Recorder>(context, log);
            }};
}

TEST(StandInHost, RegistrationBuildsAndDestroysOneInstanceOnce) {
    StandInHost host;
    std::vector<std::string> log;
    Recorder::constructed = Recorder::destroyed = 0;
    // Registering builds exactly one instance to read its message table and then destroys it. That
    // is why constructed and destroyed both read 1 before any createObject call.
    EXPECT_EQ(host.registerObjectClass(recorderClass(log)).status, ClassRegistrationStatus::registered);
    EXPECT_EQ(Recorder::constructed, 1);
    EXPECT_EQ(Recorder::destroyed, 1);
    // The names come back in the order the constructor added them.
    EXPECT_EQ(host.registeredMessages("recorder"), (std::vector<std::string>{"ping", "anything"}));
    // A repeat registration under the same name reports alreadyRegistered and does not build
    // another probe.
    EXPECT_EQ(host.registerObjectClass(recorderClass(log)).status, ClassRegistrationStatus::alreadyRegistered);
    EXPECT_EQ(Recorder::constructed, 1);

    ObjectClass broken{"broken", "box", [](ObjectContext&, Atoms const&) -> std::unique_ptr<HostedObject> {
                           throw std::runtime_error("HOME is unavailable");
                       }};
    // A factory that throws makes registration report failed, carrying the exception text. The
    // class stays unregistered and nothing is sent on any outlet.
    auto const failed = host.registerObjectClass(broken);
    EXPECT_EQ(failed.status, ClassRegistrationStatus::failed);
    EXPECT_EQ(failed.error, "HOME is unavailable");
    EXPECT_FALSE(host.isRegistered("broken"));
    EXPECT_TRUE(host.outletMessages().empty());
}

TEST(StandInHost, MessagesFromAnotherThreadRunOnTheMainThreadInOrder) {
    StandInHost host;
    std::vector<std::string> log;
    host.registerObjectClass(recorderClass(log));
    HostObject* box = host.createObject("recorder", {Atom::symbol("ignored")});
    ASSERT_NE(box, nullptr);

    // A send made on the main thread runs at once, so "ping 1 main" is logged before anything
    // else.
    host.send(*box, "ping", {Atom::integer(1)});
    // Sends made from the scheduler are only queued. The lambda finishes and logs "sender
    // returned" before either queued message runs.
    host.runOnScheduler([&] {
        host.send(*box, "ping", {Atom::integer(2)});
        host.send(*box, "unknown", {Atom::integer(3)});
        log.push_back("sender returned");
    });
    // Deferred work joins the same queue after the two messages, so it runs after them.
    host.defer([&] { log.push_back("deferred"); });
    EXPECT_EQ(log, (std::vector<std::string>{"ping 1 main", "sender returned"}));
    host.runMainThread();
    EXPECT_EQ(log, (std::vector<std::string>{"ping 1 main", "sender returned", "ping 2 main", "anything unknown", "deferred"}));
    // Only the two pings produced a pong. The "unknown" selector went to the anything handler,
    // which sends nothing.
    auto const sent = host.outletMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].selector, "pong");
    EXPECT_EQ(sent[1].atoms, (Atoms{Atom::integer(2)}));
    EXPECT_EQ(sent[1].owner, box);

    // A message still waiting when its box goes is dropped.
    host.runOnScheduler([&] { host.send(*box, "ping", {Atom::integer(4)}); });
    // Deleting the box before the queue is drained discards its pending ping, so the log keeps its
    // five entries.
    host.deleteObject(box);
    host.runMainThread();
    EXPECT_EQ(log.size(), 5u);
}

TEST(StandInHost, ConstructionFailureMakesNoBox) {
    StandInHost host;
    std::vector<std::string> log;
    host.registerObjectClass({"fragile", "box", [&log](ObjectContext& context, Atoms const& arguments) -> std::unique_ptr<HostedObject> {
                                  if (!arguments.empty()) {
                                      throw std::runtime_error("no arguments please");
                                  }
                                  return std::make_unique<Recorder>(context, log);
                              }});
    // When the factory throws, createObject returns null and the exception text is kept in
    // objectErrors.
    EXPECT_EQ(host.createObject("fragile", {Atom::integer(1)}), nullptr);
    EXPECT_EQ(host.objectErrors(), std::vector<std::string>{"no arguments please"});
}

TEST(StandInHost, ArmingAgainReplacesTheTimeAndUnsetCancels) {
    StandInHost host;
    std::vector<double> fired;
    auto clock = host.makeClock(ClockThread::main, [&] { fired.push_back(host.now()); });
    // The first arming is due at t = 100. The re-arm at 138 replaces it, so nothing fires at 100.
    clock->delay(100);
    host.advance(50);
    clock->delay(300);  // from t = 50: due at 350
    host.advance(250);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(clock->armed());
    host.advance(100);
    EXPECT_EQ(fired, std::vector<double>{350.0});
    EXPECT_FALSE(clock->armed());

    clock->delay(10);
    // Unset drops the pending 10 ms arming, so advancing past it adds nothing.
    clock->unset();
    host.advance(100);
    EXPECT_EQ(fired.size(), 1u);
}

TEST(StandInHost, ClocksFireInTimeOrderAndChainFromTheirTasks) {
    StandInHost host;
    std::vector<std::string> log;
    std::unique_ptr<HostClock> poll;
    int polls = 0;
    // Poll re-arms itself from inside its own task. The third call stops the chain, giving runs at
    // 16, 32 and 48.
    poll = host.makeClock(ClockThread::main, [&] {
        log.push_back("poll " + std::to_string(static_cast<int>(host.now())));
        if (++polls < 3) {
            poll->delay(16);
        }
    });
    auto save = host.makeClock(ClockThread::main, [&] { log.push_back("save " + std::to_string(static_cast<int>(host.now()))); });
    auto drain = host.makeClock(ClockThread::main, [&] { log.push_back("drain"); });
    poll->delay(16);
    save->delay(40);
    // A zero delay fires on runMainThread without any advance in time. Poll and save wait for
    // advance, and it runs them in due-time order: 16, 32, 40, 48.
    drain->delay(0);
    host.runMainThread();
    EXPECT_EQ(log, std::vector<std::string>{"drain"});
    host.advance(100);
    EXPECT_EQ(log, (std::vector<std::string>{"drain", "poll 16", "poll 32", "save 40", "poll 48"}));
}

TEST(StandInHost, SchedulerClocksRunOnTheSchedulerThread) {
    StandInHost host;
    std::atomic<bool> onMain{true};
    std::atomic<int> runs{0};
    auto clock = host.makeClock(ClockThread::scheduler, [&] {
        onMain = host.isMainThread();
        ++runs;
    });
    clock->delay(500);
    // The second delay replaces the first, so only one run happens at 500.
    clock->delay(500);
    host.advance(499);
    EXPECT_EQ(runs, 0);
    // runs is checked right after advance returns, so advance must wait for the scheduler task it
    // started to finish.
    host.advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(onMain);
}

TEST(StandInHost, SchedulerTasksRunBesideTheMainThread) {
    StandInHost host;
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    auto clock = host.makeClock(ClockThread::scheduler, [&] {
        while (!release) {
            std::this_thread::yield();
        }
        done = true;
    });
    clock->delay(5);
    host.advanceWithoutWaiting(5);  // returns while the task still waits for the main thread
    EXPECT_FALSE(done);
    release = true;
    // waitForScheduler blocks until the released task has set done.
    host.waitForScheduler();
    EXPECT_TRUE(done);
}

TEST(StandInHost, UnsetWaitsForATaskRunningOnTheScheduler) {
    StandInHost host;
    std::atomic<bool> started{false};
    auto owned = std::make_unique<int>(0);
    int* target = owned.get();
    auto clock = host.makeClock(ClockThread::scheduler, [&] {
        started = true;
        std::this_thread::sleep_for(50ms);
        *target = 7;  // the owner's memory: must still be alive
    });
    clock->delay(10);
    host.advanceWithoutWaiting(10);
    while (!started) {
        std::this_thread::yield();
    }
    clock.reset();  // destroying the clock waits for the running task
    EXPECT_EQ(*owned, 7);
    owned.reset();
    // The host is destroyed only after the scheduler has no work left.
    host.waitForScheduler();
}

TEST(StandInHost, QueueSetsBeforeTheRunGiveOneRun) {
    StandInHost host;
    int runs = 0;
    std::unique_ptr<HostQueue> queue;
    bool again = false;
    // The queue task runs on runMainThread. Calling set again from inside the task asks for one
    // more run.
    queue = host.makeQueue([&] {
        ++runs;
        if (again) {
            again = false;
            queue->set();
        }
    });
    // Three sets, from the main thread, the scheduler and a plain thread, all arrive before the
    // run and merge into one run.
    queue->set();
    host.runOnScheduler([&] { queue->set(); });
    std::thread other([&] { queue->set(); });
    other.join();
    host.runMainThread();
    EXPECT_EQ(runs, 1);

    again = true;
    // The first run sees again and sets the queue, which triggers a second run in the same drain:
    // 1 + 2 = 3.
    queue->set();
    host.runMainThread();
    EXPECT_EQ(runs, 3);

    queue->set();
    // Unset after set cancels the pending run.
    queue->unset();
    host.runMainThread();
    EXPECT_EQ(runs, 3);
}

TEST(StandInHost, PowerRegistrationsHearMessagesUntilDestroyed) {
    StandInHost host;
    std::vector<std::uint32_t> heard;
    // The callback receives the message type and an argument; this test records only the type.
    auto registration = host.registerForSystemPower([&](std::uint32_t type, std::intptr_t) { heard.push_back(type); });
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(host.livePowerRegistrations(), 1u);
    host.deliverPowerMessage(powerMessageSystemHasPoweredOn);
    // The argument given to allowPowerChange is recorded in order by the host.
    registration->allowPowerChange(77);
    EXPECT_EQ(host.allowedPowerChanges(), std::vector<std::intptr_t>{77});
    // Destroying the registration unsubscribes it, so the second message is not heard and the live
    // count drops to 0.
    registration.reset();
    host.deliverPowerMessage(powerMessageSystemHasPoweredOn);
    EXPECT_EQ(heard, std::vector<std::uint32_t>{powerMessageSystemHasPoweredOn});
    EXPECT_EQ(host.livePowerRegistrations(), 0u);

    // With failure switched on, registerForSystemPower returns null instead of a registration.
    host.setPowerRegistrationFails(true);
    EXPECT_EQ(host.registerForSystemPower([](std::uint32_t, std::intptr_t) {}), nullptr);
}

TEST(StandInHost, BundleHoldsTheResources) {
    namespace fs = std::filesystem;
    // The process id in the directory name keeps concurrent test runs from sharing a directory.
    fs::path const root = fs::temp_directory_path() / ("tq_bundle_" + std::to_string(::getpid()));
    fs::path const resources = root / "source";
    fs::create_directories(resources);
    std::ofstream(resources / "cc.bin") << "TQCP";
    // The call builds the bundle under out, copies the resource files into Contents/Resources, and
    // returns the path of the code file inside Contents/MacOS.
    std::string const code = makeStandInBundle((root / "out").string(), resources.string());
    EXPECT_EQ(code, (root / "out" / "tonquill.mxo" / "Contents" / "MacOS" / "tonquill").string());
    EXPECT_TRUE(fs::exists(code));
    EXPECT_TRUE(fs::exists(root / "out" / "tonquill.mxo" / "Contents" / "Resources" / "cc.bin"));
    StandInHost host;
    // A fresh host reports an empty code file path until one is set.
    EXPECT_EQ(host.codeFilePath(), "");
    host.setCodeFilePath(code);
    EXPECT_EQ(host.codeFilePath(), code);
    fs::remove_all(root);
}

}  // namespace
}  // namespace tonquill::host
