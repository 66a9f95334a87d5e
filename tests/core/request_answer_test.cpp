#include "tonquill/core/request_answer.hpp"

#include <gtest/gtest.h>

#include "core_request_test_support.hpp"
#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_envelope.hpp"
#include "tonquill/core/request_error_reply.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::request;

json errorPayload(char const* message, char const* code) { return {{"message", message}, {"error", message}, {"code", code}}; }

TEST(MakeErrorResponse, AddsTheRequestedTypeAndAnyTextRequestId) {
    EXPECT_EQ(makeErrorResponse("", json::object(), "Missing request type", "missing_type"),
              errorPayload("Missing request type", "missing_type"));
    json withType = errorPayload("Unknown request type", "unknown_type");
    withType["requested_type"] = "x";
    withType["request_id"] = "";
    EXPECT_EQ(makeErrorResponse("x", request(R"({"request_id": ""})"), "Unknown request type", "unknown_type"),
              withType);
    withType.erase("request_id");
    EXPECT_EQ(makeErrorResponse("x", request(R"({"request_id": 4})"), "Unknown request type", "unknown_type"),
              withType);
    EXPECT_EQ(makeErrorResponse("x", json::array(), "Unknown request type", "unknown_type"), withType);
}

TEST(UntypedMessageReply, ChordShapedMessagesAreAmbiguous) {
    json const ambiguous = {{"message", "Ambiguous chord payload: include explicit type"}, {"code", "ambiguous_payload"}};
    json const unknown = {{"message", "Unknown JSON message format"}, {"code", "unknown_payload_shape"}};
    struct Case {
        char const* message;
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
    EXPECT_THROW(requestPayloadOf("parse_chord", request(R"({"payload": [1]})")), std::runtime_error);
    EXPECT_THROW(requestPayloadOf("generate_voicing", request(R"({"type": "parse_chord", "payload": {}})")),
                 std::runtime_error);
}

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
        CoreReply const reply = answerRequest(c.type, request(c.request), kCoreVersionText);
        EXPECT_EQ(reply.type, "error") << c.type << ' ' << c.request;
        EXPECT_EQ(reply.payload, request(c.payload)) << c.type << ' ' << c.request;
    }
}

TEST(AnswerRequest, EnvelopedCoreRequestsReachTheHandler) {
    CoreReply const reply = answerRequest(
        "parse_chord", request(R"({"type": "parse_chord", "payload": {"chord": "C"}, "request_id": "r9"})"),
        kCoreVersionText);
    EXPECT_EQ(reply.type, "parse_result");
    CoreReply const version =
        answerRequest("get_version", request(R"({"payload": {}, "request_id": "r9"})"), kCoreVersionText);
    EXPECT_EQ(version.payload, request(R"({"request_id": "r9", "version": "1.3.1"})"));
}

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

}  // namespace
}  // namespace tonquill
