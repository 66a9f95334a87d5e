// Every road a request takes into the object, with the exact replies the page sees.
#include "external_test_support.hpp"

namespace tonquill::testing {
namespace {

// In each row an empty replies list means the input draws no reply at all.
struct IntakeCase {
    char const* name;
    std::string selector;
    host::Atoms atoms;
    std::vector<std::string> replies;  // exact "toJweb" texts, in order
};

class MessageIntake : public ExternalTest {};

TEST_F(MessageIntake, EachFormReachesTheDispatcherOrIsIgnored) {
    // Replies are compared as whole strings, so the compact spacing and the alphabetical key order
    // are part of what is checked.
    std::string const version = R"({"ok":true,"payload":{"version":"1.3.1"},"type":"version"})";
    std::string const ambiguous =
        R"({"ok":false,"payload":{"code":"ambiguous_payload","message":"Ambiguous chord payload: include explicit type"},"type":"error"})";
    std::string const unknownShape =
        R"({"ok":false,"payload":{"code":"unknown_payload_shape","message":"Unknown JSON message format"},"type":"error"})";
    std::string const failed =
        R"({"error":"Request handling failed","ok":false,"payload":{"code":"invalid_payload","error":"Request handling failed","message":"Request handling failed","requested_type":"generate_voicing"},"type":"error"})";
    // For fromJweb, a type with no text draws no reply and a page event is ignored. A named
    // request with no atom is ignored for generate_voicing but treated as empty text for
    // get_version. When the selector itself is JSON, a quoted object with a type is dispatched. A
    // chord with a missing or empty type is ambiguous, and other objects are an unknown shape.
    // Plain words and an empty object are dropped. An envelope whose type differs, or whose
    // payload is an array, fails as invalid_payload under the selector's type.
    std::vector<IntakeCase> const cases = {
        {"fromJweb", "fromJweb", {sym("get_version"), sym("{}")}, {version}},
        {"fromJweb extra atoms ignored", "fromJweb", {sym("get_version"), sym(""), sym("x")}, {version}},
        {"fromJweb type only", "fromJweb", {sym("get_version")}, {}},
        {"fromJweb page event", "fromJweb", {sym("loaded"), sym("{}")}, {}},
        {"named without argument, ignored", "generate_voicing", {}, {}},
        {"named without argument, empty text", "get_version", {}, {version}},
        {"named with an integer atom", "get_version", {host::Atom::integer(5)},
         {R"({"ok":true,"payload":{"version":"1.3.1"},"type":"version"})"}},
        {"quoted bare JSON", "\"{\"type\": \"ready\"}\"", {},
         {R"({"ok":true,"payload":{},"type":"ready_ack"})"}},
        {"bare chord only", R"({"chord": "C"})", {}, {ambiguous}},
        {"bare chord with empty type", R"({"chord": "C", "type": ""})", {}, {ambiguous}},
        {"bare number member", R"({"n": 1})", {}, {unknownShape}},
        {"page events and plain words", "url", {}, {}},
        {"empty object selector", "{}", {}, {}},
        {"plain word", "hello", {}, {}},
        {"unknown type", "fromJweb", {sym("nope"), sym(R"({"request_id": "q"})")},
         {R"({"error":"Unknown request type","ok":false,"payload":{"code":"unknown_type","error":"Unknown request type","message":"Unknown request type","requested_type":"nope"},"request_id":"q","type":"error"})"}},
        {"envelope of another type", "generate_voicing",
         {sym(R"({"type": "parse_chord", "payload": {"chord": "C"}, "request_id": "r9"})")},
         {R"({"error":"Request handling failed","ok":false,"payload":{"code":"invalid_payload","error":"Request handling failed","message":"Request handling failed","requested_type":"generate_voicing"},"request_id":"r9","type":"error"})"}},
        {"envelope payload array", "generate_voicing", {sym(R"({"payload": [1]})")}, {failed}},
    };
    // Each case takes and clears what it sent, so no reply from one case can be counted in the
    // next.
    for (auto const& c : cases) {
        send(c.selector, c.atoms);
        std::vector<std::string> texts;
        for (auto const& message : takeSent()) {
            EXPECT_EQ(message.selector, "toJweb") << c.name;
            texts.push_back(message.text);
        }
        EXPECT_EQ(texts, c.replies) << c.name;
    }
}

TEST_F(MessageIntake, InferredBareRequestIsAnsweredByTheCore) {
    // A bare object with a chord and a style but no type is taken as a voicing request and
    // answered by the core.
    send(R"({"chord": "C", "style": "shell"})");
    json const reply = onlyPageReply();
    EXPECT_EQ(reply["type"], "voicing_result") << reply.dump();
    EXPECT_TRUE(reply["ok"].get<bool>());
}

TEST_F(MessageIntake, EnvelopeRequestIdMovesIntoThePayloadUnlessItHasOne) {
    // The envelope's request_id ends up at the top of the reply. In the second send the payload
    // already holds "a", so the envelope's "b" is not used.
    sendText("get_version", R"({"type": "get_version", "payload": {}, "request_id": "r9"})");
    json reply = onlyPageReply();
    EXPECT_EQ(reply["type"], "version");
    EXPECT_EQ(reply["request_id"], "r9");
    sendText("get_version", R"({"payload": {"request_id": "a"}, "request_id": "b"})");
    reply = onlyPageReply();
    EXPECT_EQ(reply["request_id"], "a");
}

TEST_F(MessageIntake, TextThatIsNotJsonIsReportedWithTheParserText) {
    // The two roads fail with different prefixes. JSON text passed as an argument gets "Invalid
    // JSON: ", and JSON written as the selector gets "JSON parse error: ".
    sendText("parse_chord", "not json");
    json reply = onlyPageReply();
    EXPECT_EQ(reply["payload"]["message"].get<std::string>().rfind("Invalid JSON: ", 0), 0u) << reply.dump();
    EXPECT_FALSE(reply["ok"].get<bool>());
    send("{oops");
    reply = onlyPageReply();
    EXPECT_EQ(reply["payload"]["message"].get<std::string>().rfind("JSON parse error: ", 0), 0u) << reply.dump();
}

TEST_F(MessageIntake, NestingBeyondTheRequestBoundIsRefusedNotRecursedInto) {
    // With 200000 open brackets the reply is the ordinary parse error for each road, so deep
    // nesting ends in an error reply rather than a deep descent.
    sendText("parse_chord", std::string(200000, '['));
    json reply = onlyPageReply();
    EXPECT_EQ(reply["payload"]["message"].get<std::string>().rfind("Invalid JSON: ", 0), 0u);
    send("{\"a\":" + std::string(200000, '['));
    reply = onlyPageReply();
    EXPECT_EQ(reply["payload"]["message"].get<std::string>().rfind("JSON parse error: ", 0), 0u);
}

TEST_F(MessageIntake, AnErrorReplyCopyingInvalidUtf8IsStillSent) {
    // The unknown-type reply cannot be written; the last-resort reply replaces the bad bytes.
    send("fromJweb", {sym("bad\xff\xfe"), sym("{}")});
    json const reply = onlyPageReply();
    EXPECT_EQ(reply["payload"]["code"], "invalid_payload");
    // Each of the two bad bytes becomes the same three-byte sequence, so requested_type grows from
    // five bytes to ten.
    EXPECT_EQ(reply["payload"]["requested_type"], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
    // Bytes the parser quotes in its message are replaced too.
    sendText("parse_chord", "\xff");
    EXPECT_EQ(onlyPageReply()["type"], "error");
    send("{\xff");
    EXPECT_EQ(onlyPageReply()["type"], "error");
}

TEST_F(MessageIntake, AMessageFromTheSchedulerIsHandledOnTheMainThreadLater) {
    // A send made on the scheduler thread is deferred: nothing goes out until the main thread
    // runs, and the reply is then marked as sent on it.
    host->runOnScheduler([&] { host->send(*box, "get_version", {}); });
    EXPECT_TRUE(sent().empty());
    host->runMainThread();
    auto const messages = takeSent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, "version");
    EXPECT_TRUE(messages[0].onMainThread);
}

TEST_F(MessageIntake, BridgeSideDocumentAndRenderRequestsFailInTheirOwnShape) {
    // A payload that makes dispatch throw: the envelope "type" differs from the request type.
    sendText("document_command",
             R"({"type": "x", "payload": {"responseTarget": "bridge", "transactionId": "t1"}})");
    sendText("render_performance",
             R"({"type": "x", "payload": {"responseTarget": "bridge", "request_id": "r1", "operation": "phrase"}})");
    // Bridge-targeted requests are answered only when the main thread runs, so both failures
    // appear together after runMainThread, in the order they were sent.
    EXPECT_TRUE(sent().empty());
    host->runMainThread();
    auto const messages = takeSent();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].selector, "toBridge");
    // The document error keeps transactionId in its payload. The render error keeps operation in
    // its payload and puts request_id at the top.
    EXPECT_EQ(messages[0].text,
              R"({"error":"Request handling failed","ok":false,"payload":{"code":"invalid_payload","error":"Request handling failed","message":"Request handling failed","transactionId":"t1"},"type":"document_error"})");
    EXPECT_EQ(messages[1].text,
              R"({"error":"Request handling failed","ok":false,"payload":{"code":"invalid_payload","error":"Request handling failed","message":"Request handling failed","operation":"phrase"},"request_id":"r1","type":"performance_render_error"})");
}

}  // namespace
}  // namespace tonquill::testing
