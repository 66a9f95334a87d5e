/*
 * Finds the answer row for the route's kind and calls its handler with the request and version. It
 * returns nothing when there is no row or the row has no handler.
 */
#include "tonquill/core/core_dispatch.hpp"

#include "tonquill/core/route_answers.hpp"

namespace tonquill {

std::optional<CoreReply> dispatchCoreRequest(RouteInfo const& route, nlohmann::json const& request,
                                             std::string const& version) {
    RouteAnswer const* answer = findRouteAnswer(route.kind);
    if (answer == nullptr || answer->handler == nullptr) return std::nullopt;
    return answer->handler(request, version);
}

}  // namespace tonquill
