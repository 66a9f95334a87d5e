// dispatchCoreRequest: the one entry through which a typed request reaches the core handlers (the
// rows of kRouteAnswers). Called by the request flow of both doors (request_answer) and tests.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/core/request_routes.hpp"
#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// The engine version both request doors report to "get_version".
inline constexpr char kCoreVersionText[] = "1.3.1";

// The reply of the route's core handler, unchanged; "version" and "ready_ack" answered here with
// the request's "request_id" (any JSON type) copied in; an empty result for the bridge's own routes.
// Catches nothing: type errors of request members and handler runtime errors reach the caller.
//
//   dispatchCoreRequest(*findRouteInfo("get_version"), {{"request_id", 7}}, kCoreVersionText)
//   -> {"version", {"request_id": 7, "version": "1.3.1"}}
std::optional<CoreReply> dispatchCoreRequest(RouteInfo const& route, nlohmann::json const& request,
                                             std::string const& version);

}  // namespace tonquill
