// System wake: sleep questions, the delayed "system_wake" pair, and the chunk assembly reset
// that the scheduler-thread timer hands to the main thread.
#include "external_test_support.hpp"

namespace tonquill::testing {
namespace {

class SystemWake : public ExternalTest {
protected:
    void sendFrame(std::string const& id, int index, int total, std::string const& chunk) {
        json const frame = {{"id", id}, {"type", "get_version"}, {"index", index}, {"total", total}, {"chunk", chunk}};
        send(host::kToCoreChunkSelector, {sym(frame.dump())});
    }
};

TEST_F(SystemWake, PowerOnsWithinTheDelayGiveOnePairToTheBridgeFirst) {
    host->deliverPowerMessage(host::powerMessageCanSystemSleep, 11);
    host->deliverPowerMessage(host::powerMessageSystemWillSleep, 12);
    EXPECT_EQ(host->allowedPowerChanges(), (std::vector<std::intptr_t>{11, 12}));
    host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
    host->advance(300.0);
    host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
    host->advance(499.0);
    EXPECT_TRUE(sent().empty());
    host->advance(1.0);
    auto const messages = takeSent();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].selector, "toBridge");
    EXPECT_EQ(messages[0].type, "system_wake");
    EXPECT_EQ(messages[0].text, "{}");
    EXPECT_FALSE(messages[0].onMainThread);
    EXPECT_EQ(messages[1].selector, "toJweb");
    EXPECT_EQ(messages[1].text, R"({"ok":true,"payload":{},"type":"system_wake"})");
    host->advance(2000.0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(SystemWake, AHalfReceivedMessageIsDiscarded) {
    sendFrame("m", 0, 2, "{");
    EXPECT_TRUE(ext().chunkMessagePending());
    host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
    host->advance(500.0);
    EXPECT_FALSE(ext().chunkMessagePending());
    takeSent();
    sendFrame("m", 1, 2, "}");
    EXPECT_EQ(onlyPageReply()["payload"]["code"], "max_message_chunk_invalid");
}

TEST_F(SystemWake, AnInstanceWithoutPowerRegistrationNeverWakes) {
    host->setPowerRegistrationFails(true);
    host::HostObject* other = host->createObject(kTonquillClassName);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(dynamic_cast<tonquill_ext&>(*host->instanceOf(*other)).wakeNotifierActive());
    host->deleteObject(box);
    box = other;
    host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
    host->advance(1000.0);
    EXPECT_TRUE(sent().empty());
    host->deleteObject(other);
    box = nullptr;
}

// The wake timer runs on the scheduler thread while chunk frames arrive on the main thread;
// run under ThreadSanitizer this shows the assembly is only touched by the main thread.
TEST_F(SystemWake, WakesRacingChunkFramesTouchTheAssemblyOnlyFromTheMainThread) {
    auto const sendMessage = [&](std::string const& id) {
        for (int i = 0; i < 3; ++i) sendFrame(id, i, 3, i == 0 ? "{" : (i == 2 ? "}" : " "));
    };
    for (int round = 0; round < 50; ++round) {
        host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
        host->advanceWithoutWaiting(500.0);
        sendMessage("m" + std::to_string(round));
        host->waitForScheduler();
    }
    host->runMainThread();
    // Where each wake fell among its round's frames is the scheduler's to choose (on a busy
    // machine it can fall inside every message), so only what comes after the races is fixed:
    // a reset still asked for is taken before the next message, which arrives whole.
    takeSent();
    sendMessage("after");
    int versions = 0;
    for (auto const& message : takeSent()) versions += message.type == "version";
    EXPECT_EQ(versions, 1);
}

// Deleting the box while its wake timer runs on the scheduler: the delete waits for it.
TEST_F(SystemWake, DeletingTheBoxWhileTheWakeTimerRunsIsSafe) {
    for (int round = 0; round < 20; ++round) {
        host::HostObject* other = host->createObject(kTonquillClassName);
        ASSERT_NE(other, nullptr);
        host->deliverPowerMessage(host::powerMessageSystemHasPoweredOn);
        host->advanceWithoutWaiting(500.0);
        host->deleteObject(other);
        host->waitForScheduler();
    }
}

}  // namespace
}  // namespace tonquill::testing
