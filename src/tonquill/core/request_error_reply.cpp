/*
 * Builds every request-level failure reply as type "error". The routing replies share
 * makeErrorResponse, which echoes the requested type and a string request id. The JSON parse
 * replies carry only a message with the parser's text passed through echoedParserMessage, and the
 * untyped reply picks its code from the message's shape.
 */
#include "tonquill/core/request_error_reply.hpp"

#include "tonquill/document/echoed_input.hpp"

namespace tonquill {

namespace {

CoreReply errorReply(nlohmann::json payload) { return CoreReply{kErrorReplyType, std::move(payload)}; }

}  // namespace

nlohmann::json makeErrorResponse(std::string const& type, nlohmann::json const& request,
                                 std::string const& message, std::string const& code) {
    nlohmann::json payload = {{"message", message}, {"error", message}, {"code", code}};
    if (!type.empty()) payload["requested_type"] = type;
    if (request.is_object()) {
        auto const id = request.find("request_id");
        // A request_id that is not a string is left out rather than echoed.
        if (id != request.end() && id->is_string()) payload["request_id"] = *id;
    }
    return payload;
}

CoreReply missingTypeReply(nlohmann::json const& request) {
    // The empty type keeps "requested_type" out of this reply.
    return errorReply(makeErrorResponse("", request, "Missing request type", "missing_type"));
}

CoreReply unknownTypeReply(std::string const& type, nlohmann::json const& request) {
    return errorReply(makeErrorResponse(type, request, "Unknown request type", "unknown_type"));
}

CoreReply unhandledTypeReply(std::string const& type, nlohmann::json const& payload) {
    // The request id is read from the unwrapped payload, which holds the envelope's id when
    // requestPayloadOf copied it in.
    return errorReply(makeErrorResponse(type, payload, "Unhandled request type", "unhandled_type"));
}

CoreReply requestHandlingFailedReply(std::string const& type, nlohmann::json const& request) {
    return errorReply(makeErrorResponse(type, request, "Request handling failed", "invalid_payload"));
}

CoreReply invalidJsonReply(std::string const& parserText) {
    return errorReply({{"message", "Invalid JSON: " + echoedParserMessage(parserText)}});
}

CoreReply jsonParseErrorReply(std::string const& parserText) {
    return errorReply({{"message", "JSON parse error: " + echoedParserMessage(parserText)}});
}

CoreReply untypedMessageReply(nlohmann::json const& message) {
    // An object with "chord" but none of the three other members is reported as ambiguous rather
    // than as an unknown shape.
    bool const chordShaped = message.is_object() && message.contains("chord") && !message.contains("style") &&
                             !message.contains("modifiers") && !message.contains("getModifiers");
    if (chordShaped) {
        return errorReply(
            {{"message", "Ambiguous chord payload: include explicit type"}, {"code", "ambiguous_payload"}});
    }
    return errorReply({{"message", "Unknown JSON message format"}, {"code", "unknown_payload_shape"}});
}

}  // namespace tonquill
