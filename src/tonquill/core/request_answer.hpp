// Answering one request as the host bridge answers it: route lookup, envelope, core dispatch and
// the request-level error replies. Called by the request runner, its fuzz target and the host object.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// The reply to a request whose type is known: "missing_type" for an empty type, "unknown_type" for
// a type no route has, the core reply, "unhandled_type" for a route the core leaves to the host;
// "Request handling failed" ("invalid_payload") when a standard exception escapes the handler.
// Throws nothing of its own.
CoreReply answerRequest(std::string const& type, nlohmann::json const& request, std::string const& version);

// The reply to a bare JSON message that carries or implies its type (a request line): its
// "type", else the inferred one; a message without a usable type gets "ambiguous_payload" or
// "unknown_payload_shape", a non-string "type" "JSON parse error: " with the library's text.
//
//   answerRequestMessage({{"chord", "C"}, {"style", "closed"}}, kCoreVersionText).type == "voicing_result"
CoreReply answerRequestMessage(nlohmann::json const& message, std::string const& version);

}  // namespace tonquill
