/*
 * Tests the request answering layer. makeErrorResponse builds error payloads, requestPayloadOf
 * unwraps an enveloped request, typeOfBareMessage and untypedMessageReply handle messages without
 * a usable type, and routeTypedRequest sends a typed request to a core handler or to a host.
 * answerRequest and answerRequestMessage tie these together into a CoreReply. Request-level errors
 * come back as type error, with message, error and code, plus requested_type and a string
 * request_id when these are known. A handler failure is hidden behind the generic invalid_payload
 * text.
 */
#include "tonquill/core/request_answer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core_request_test_support.hpp"
#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_envelope.hpp"
#include "tonquill/core/request_error_reply.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::request;

// Expected base payload: message and error carry the same text beside the machine-readable code.
json errorPayload(char const* message, char const* code) { return {{"message", message}, {"error", message}, {"code", code}}; }

TEST(MakeErrorResponse, AddsTheRequestedTypeAndAnyTextRequestId) {
    // With an empty requested type, no requested_type member is added.
    EXPECT_EQ(makeErrorResponse("", json::object(), "Missing request type", "missing_type"),
              errorPayload("Missing request type", "missing_type"));
    json withType = errorPayload("Unknown request type", "unknown_type");
    withType["requested_type"] = "x";
    // An empty string request_id is still echoed; only its being a string matters.
    withType["request_id"] = "";
    EXPECT_EQ(makeErrorResponse("x", request(R"({"request_id": ""})"), "Unknown request type", "unknown_type"),
              withType);
    withType.erase("request_id");
    // A numeric request_id is not echoed at all.
    EXPECT_EQ(makeErrorResponse("x", request(R"({"request_id": 4})"), "Unknown request type", "unknown_type"),
              withType);
    // A request that is not an object contributes no request_id but still gets requested_type.
    EXPECT_EQ(makeErrorResponse("x", json::array(), "Unknown request type", "unknown_type"), withType);
}

// A chord member with no usable type is ambiguous; an empty type counts as absent. Extra members
// such as modifiers or getModifiers, other objects, and arrays give the unknown-shape payload
// instead.
TEST(UntypedMessageReply, ChordShapedMessagesAreAmbiguous) {
    json const ambiguous = {{"message", "Ambiguous chord payload: include explicit type"}, {"code", "ambiguous_payload"}};
    json const unknown = {{"message", "Unknown JSON message format"}, {"code", "unknown_payload_shape"}};
    struct Case {
        char const* message;
        // Refers to one of the two payloads above, which outlive the case array.
        json const& payload;
    };
    Case const cases[] = {
        {R"({"chord": "C"})", ambiguous},
        {R"({"chord": "C", "type": ""})", ambiguous},
        {R"({"chord": "C", "modifiers": []})", unknown},
        {R"({"chord": "C", "getModifiers": true})", unknown},
        {R"({"x": 1})", unknown},
        {R"([{"chord": "C"}])", unknown},
    };
    for (Case const& c : cases) {
        CoreReply const reply = untypedMessageReply(request(c.message));
        EXPECT_EQ(reply.type, "error");
        EXPECT_EQ(reply.payload, c.payload) << c.message;
    }
}

// The envelope's payload object replaces the request, and the outer request_id is added only when
// the payload has none and it is a string. A request without a payload member comes back
// unchanged, even when its type differs from the requested one.
TEST(RequestPayloadOf, UnwrapsTheEnvelope) {
    EXPECT_EQ(requestPayloadOf("parse_chord",
                               request(R"({"type": "parse_chord", "payload": {"chord": "C"}, "request_id": "r9"})")),
              request(R"({"chord": "C", "request_id": "r9"})"));
    EXPECT_EQ(requestPayloadOf("parse_chord", request(R"({"payload": {"request_id": "a"}, "request_id": "b"})")),
              request(R"({"request_id": "a"})"));
    EXPECT_EQ(requestPayloadOf("parse_chord", request(R"({"payload": {}, "request_id": 3, "type": ""})")),
              json::object());
    EXPECT_EQ(requestPayloadOf("parse_chord", request(R"({"chord": "C", "type": "other"})")),
              request(R"({"chord": "C", "type": "other"})"));
    // Throwing cases: a payload that is not an object, and an envelope whose type names another
    // request. answerRequest reports both as invalid_payload.
    EXPECT_THROW(requestPayloadOf("parse_chord", request(R"({"payload": [1]})")), std::runtime_error);
    EXPECT_THROW(requestPayloadOf("generate_voicing", request(R"({"type": "parse_chord", "payload": {}})")),
                 std::runtime_error);
}

// The request_id follows the unwrapped payload, so the document_command row echoes p rather than
// r, and the array-payload row echoes none. document_command is a known route, but with no host it
// is unhandled.
TEST(AnswerRequest, RequestLevelErrorsAsTheBridgeSendsThem) {
    struct Case {
        char const* type;
        char const* request;
        char const* payload;
    };
    Case const cases[] = {
        {"", R"({"request_id": "r"})",
         R"({"message": "Missing request type", "error": "Missing request type", "code": "missing_type", "request_id": "r"})"},
        {"play", R"({"request_id": "r"})",
         R"({"message": "Unknown request type", "error": "Unknown request type", "code": "unknown_type",
             "requested_type": "play", "request_id": "r"})"},
        {"document_command", R"({"payload": {"request_id": "p"}, "request_id": "r"})",
         R"({"message": "Unhandled request type", "error": "Unhandled request type", "code": "unhandled_type",
             "requested_type": "document_command", "request_id": "p"})"},
        // The envelope's "type" names another request.
        {"generate_voicing", R"({"type": "parse_chord", "payload": {"chord": "C"}, "request_id": "r"})",
         R"({"message": "Request handling failed", "error": "Request handling failed", "code": "invalid_payload",
             "requested_type": "generate_voicing", "request_id": "r"})"},
        {"parse_chord", R"({"payload": [1]})",
         R"({"message": "Request handling failed", "error": "Request handling failed", "code": "invalid_payload",
             "requested_type": "parse_chord"})"},
        // A handler's type error: its text is not sent.
        {"generate_voicing", R"({"chord": "C", "style": "closed", "octave": "high", "request_id": "v"})",
         R"({"message": "Request handling failed", "error": "Request handling failed", "code": "invalid_payload",
             "requested_type": "generate_voicing", "request_id": "v"})"},
    };
    for (Case const& c : cases) {
        // kCoreVersionText is handed through to the handlers; get_version reports it as its
        // version member.
        CoreReply const reply = answerRequest(c.type, request(c.request), kCoreVersionText);
        EXPECT_EQ(reply.type, "error") << c.type << ' ' << c.request;
        EXPECT_EQ(reply.payload, request(c.payload)) << c.type << ' ' << c.request;
    }
}

// A matching envelope type lets the request reach the core handler, and get_version copies the
// envelope's request_id into its reply.
TEST(AnswerRequest, EnvelopedCoreRequestsReachTheHandler) {
    CoreReply const reply = answerRequest(
        "parse_chord", request(R"({"type": "parse_chord", "payload": {"chord": "C"}, "request_id": "r9"})"),
        kCoreVersionText);
    EXPECT_EQ(reply.type, "parse_result");
    CoreReply const version =
        answerRequest("get_version", request(R"({"payload": {}, "request_id": "r9"})"), kCoreVersionText);
    EXPECT_EQ(version.payload, request(R"({"request_id": "r9", "version": "1.3.1"})"));
}

// Without a type, the message is typed from its members: chord plus style becomes a voicing
// request, and a lone chord is ambiguous. A type member ready is used as given. A non-string type
// yields the library's type_error text as a message-only payload with no code.
TEST(AnswerRequestMessage, TypesTheMessageFromItsMembers) {
    EXPECT_EQ(answerRequestMessage(request(R"({"chord": "C", "style": "shell"})"), kCoreVersionText).type,
              "voicing_result");
    EXPECT_EQ(answerRequestMessage(request(R"({"type": "ready"})"), kCoreVersionText).type, "ready_ack");
    EXPECT_EQ(answerRequestMessage(request(R"({"chord": "C"})"), kCoreVersionText).payload["code"],
              "ambiguous_payload");
    CoreReply const badType = answerRequestMessage(request(R"({"type": 1})"), kCoreVersionText);
    EXPECT_EQ(badType.payload,
              (json{{"message", "JSON parse error: [json.exception.type_error.302] type must be string, but is number"}}));
}

// Records what reaches the host: the routes without a core handler, with the unwrapped payload.
class RecordingHost final : public HostRouteAnswers {
public:
    // Logs every call, then returns an empty optional for read_clipboard and otherwise echoes the
    // payload as host_answer; an empty optional means routeTypedRequest returns no reply either.
    std::optional<CoreReply> answerHostRoute(RouteInfo const& route, std::string const& type,
                                             json const& payload) override {
        reached.push_back({route.name, type, payload});
        if (type == "read_clipboard") return std::nullopt;  // answered by sending on its own
        return CoreReply{"host_answer", payload};
    }

    // Route name, requested type and the payload the host saw, kept in call order.
    struct Reached {
        std::string route;
        std::string type;
        json payload;
    };
    std::vector<Reached> reached;
};

// Core-handled types, ready, unknown types and the empty type all get a reply without touching the
// host, so only host routes are ever recorded.
TEST(RouteTypedRequest, OnlyRoutesWithoutACoreHandlerReachTheHost) {
    RecordingHost host;
    for (char const* type : {"parse_chord", "get_version", "ready", "nope", ""}) {
        std::optional<CoreReply> const reply =
            routeTypedRequest(type, request(R"({"chord": "C"})"), kCoreVersionText, &host);
        EXPECT_TRUE(reply) << type;
    }
    EXPECT_TRUE(host.reached.empty());

    // The host receives the payload already unwrapped, with the envelope's request_id merged in.
    std::optional<CoreReply> const settings = routeTypedRequest(
        "set_user_setting", request(R"({"payload": {"key": "k"}, "request_id": "r1"})"), kCoreVersionText, &host);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->type, "host_answer");
    // The host's empty optional passes straight through as no reply.
    EXPECT_FALSE(routeTypedRequest("read_clipboard", json::object(), kCoreVersionText, &host));
    ASSERT_EQ(host.reached.size(), 2u);
    EXPECT_EQ(host.reached[0].route, "set_user_setting");
    EXPECT_EQ(host.reached[0].payload, request(R"({"key": "k", "request_id": "r1"})"));
    EXPECT_EQ(host.reached[1].type, "read_clipboard");

    // Without a host the same route is unhandled.
    std::optional<CoreReply> const alone = routeTypedRequest("set_user_setting", json::object(), kCoreVersionText, nullptr);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->payload["code"], "unhandled_type");
}

// The result is either an inferred type with no refusal, or an empty type with a ready-made error
// reply. Refusals cover ambiguous messages, empty or non-string types and non-object messages.
TEST(TypeOfBareMessage, GivesTheTypeOrTheRefusal) {
    BareMessageType const typed = typeOfBareMessage(request(R"({"intervals": [0, 4]})"));
    EXPECT_EQ(typed.type, "get_relevant_voicings");
    EXPECT_FALSE(typed.refusal);
    for (char const* message : {R"({"chord": "C"})", R"({"type": ""})", R"({"type": 1})", R"([1])"}) {
        BareMessageType const refused = typeOfBareMessage(request(message));
        EXPECT_TRUE(refused.type.empty()) << message;
        ASSERT_TRUE(refused.refusal) << message;
        EXPECT_EQ(refused.refusal->type, "error") << message;
    }
}

}  // namespace
}  // namespace tonquill
