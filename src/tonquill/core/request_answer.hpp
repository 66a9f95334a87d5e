// The one road of a request through both doors, the request line and the host object: route
// lookup, envelope, core dispatch and the request-level error replies. Called by both doors.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/core/request_routes.hpp"
#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// Answers the routes that have no core handler (clipboard, settings, presets, rendering,
// documents): the reply to send, or none when it has sent its replies itself.
class HostRouteAnswers {
public:
    virtual std::optional<CoreReply> answerHostRoute(RouteInfo const& route, std::string const& type,
                                                     nlohmann::json const& payload) = 0;

protected:
    ~HostRouteAnswers() = default;
};

// The reply to a request whose type is known: "missing_type" for an empty type, "unknown_type" for
// a type no route has, the core reply, the host's answer to a host route, or "unhandled_type" for a
// host route when there is no host. The payload is the request unwrapped from its envelope (a plain
// request is not copied). Handler exceptions and the envelope's errors propagate: each door words
// its failure reply itself.
std::optional<CoreReply> routeTypedRequest(std::string const& type, nlohmann::json const& request,
                                           std::string const& version, HostRouteAnswers* host);

// The type a bare JSON message carries or implies, or the reply refusing it: a message without a
// usable type gets "ambiguous_payload" or "unknown_payload_shape", a non-string "type"
// "JSON parse error: " with the library's text.
struct BareMessageType {
    std::string type;                // empty when refused
    std::optional<CoreReply> refusal;
};
BareMessageType typeOfBareMessage(nlohmann::json const& message);

// routeTypedRequest without a host, and "Request handling failed" ("invalid_payload") when a
// standard exception escapes. Throws nothing of its own.
CoreReply answerRequest(std::string const& type, nlohmann::json const& request, std::string const& version);

// The reply to a bare JSON message that carries or implies its type (a request line): its
// "type", else the inferred one, answered by answerRequest; refused as typeOfBareMessage says.
//
//   answerRequestMessage({{"chord", "C"}, {"style", "closed"}}, kCoreVersionText).type == "voicing_result"
CoreReply answerRequestMessage(nlohmann::json const& message, std::string const& version);

}  // namespace tonquill
