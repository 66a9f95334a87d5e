// Bridge-addressed document and render replies: one per main-thread run, and the overflow.
#include "external_test_support.hpp"

namespace tonquill::testing {
namespace {

// Fixture whose requests name a responseTarget, so tests can compare bridge-addressed replies with
// replies to the page.
class BridgeQueue : public ExternalTest {
protected:
    // Sends a phrase render at revision 0; only when toBridge is set does the request carry
    // responseTarget "bridge", otherwise its reply goes to the page.
    void render(std::string const& requestId, bool toBridge = true) {
        json request = {{"request_id", requestId}, {"operation", "phrase"}, {"revision", 0}};
        if (toBridge) request["responseTarget"] = "bridge";
        sendText("render_performance", request.dump());
    }
};

TEST_F(BridgeQueue, RepliesLeaveInOrderOnePerRun) {
    render("a");
    render("b");
    // Bridge-addressed replies are held, not sent while the request is handled.
    EXPECT_TRUE(sent().empty());
    host->runMainThread();
    // One main-thread run has sent both held replies, in request order: "a" first, then "b".
    auto const messages = takeSent();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].selector, "toBridge");
    // This render request fails here, so each reply is a performance_render_error with ok false.
    EXPECT_EQ(messages[0].type, "performance_render_error");
    EXPECT_EQ(messages[0].body()["request_id"], "a");
    EXPECT_FALSE(messages[0].body()["ok"].get<bool>());
    EXPECT_EQ(messages[1].body()["request_id"], "b");
}

TEST_F(BridgeQueue, ANinthReplyIsReplacedByAnOverflowThatLeavesFirst) {
    // The first eight replies fill the queue; the ninth, r8, is not queued and its overflow error
    // goes out at once.
    for (int i = 0; i < 9; ++i) render("r" + std::to_string(i));
    auto early = takeSent();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].selector, "toBridge");
    EXPECT_EQ(early[0].text,
              R"({"error":"Native bridge response queue overflow","ok":false,"payload":{"code":"bridge_response_queue_overflow","error":"Native bridge response queue overflow","message":"Native bridge response queue overflow"},"request_id":"r8","type":"performance_render_error"})");
    // A reply for the page never waits, also while the queue is full.
    render("page", false);
    // The page reply arrives without a main-thread run, although eight bridge replies are still
    // held.
    EXPECT_EQ(onlyPageReply()["request_id"], "page");
    host->runMainThread();
    auto const queued = takeSent();
    // The eight held replies then leave in order, r0 to r7.
    ASSERT_EQ(queued.size(), 8u);
    EXPECT_EQ(queued[7].body()["request_id"], "r7");
}

TEST_F(BridgeQueue, DocumentOverflowCarriesTheTransactionId) {
    for (int i = 0; i < 9; ++i) {
        sendText("document_command", json{{"responseTarget", "bridge"}, {"schemaVersion", 1},
                                          {"transactionId", "t" + std::to_string(i)},
                                          {"command", {{"type", "get_document_view"}}}}
                                         .dump());
    }
    auto const early = takeSent();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].type, "document_error");
    // A document overflow carries the ninth command's transactionId inside payload rather than a
    // request_id.
    EXPECT_EQ(early[0].body()["payload"]["transactionId"], "t8");
}

}  // namespace
}  // namespace tonquill::testing
