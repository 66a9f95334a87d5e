// Request-level failure replies (type "error"): missing, unknown or unhandled types, failed handling,
// unparsable or untyped messages. Built once here for the request flow of both doors (request_answer).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

inline constexpr char kErrorReplyType[] = "error";

// {"message", "error" (the message again), "code"}, plus "requested_type" when the type is not
// empty and "request_id" when the request is an object whose "request_id" is a string (even "").
nlohmann::json makeErrorResponse(std::string const& type, nlohmann::json const& request,
                                 std::string const& message, std::string const& code);

// "Missing request type", code "missing_type".
CoreReply missingTypeReply(nlohmann::json const& request);
// "Unknown request type", code "unknown_type", with the requested type.
CoreReply unknownTypeReply(std::string const& type, nlohmann::json const& request);
// "Unhandled request type", code "unhandled_type": a route nobody answers (yet).
CoreReply unhandledTypeReply(std::string const& type, nlohmann::json const& payload);
// "Request handling failed", code "invalid_payload": an exception escaped; its text is not sent.
CoreReply requestHandlingFailedReply(std::string const& type, nlohmann::json const& request);

// Text of a named or "fromJweb" message that is not JSON: {"message": "Invalid JSON: " + parser text}.
CoreReply invalidJsonReply(std::string const& parserText);
// A bare JSON message that does not parse, or whose typing throws:
// {"message": "JSON parse error: " + parser text}.
CoreReply jsonParseErrorReply(std::string const& parserText);
// A bare JSON message without a usable type: "ambiguous_payload" when it is an object with "chord"
// and none of "style", "modifiers", "getModifiers"; "unknown_payload_shape" otherwise.
CoreReply untypedMessageReply(nlohmann::json const& message);

}  // namespace tonquill
