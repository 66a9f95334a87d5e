#include "tonquill/core/request_answer.hpp"

#include <exception>
#include <optional>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_envelope.hpp"
#include "tonquill/core/request_error_reply.hpp"
#include "tonquill/core/request_routes.hpp"

namespace tonquill {

CoreReply answerRequest(std::string const& type, nlohmann::json const& request, std::string const& version) {
    try {
        if (type.empty()) return missingTypeReply(request);
        RouteInfo const* route = findRouteInfo(type);
        if (route == nullptr) return unknownTypeReply(type, request);
        nlohmann::json const payload = requestPayloadOf(type, request);
        if (std::optional<CoreReply> reply = dispatchCoreRequest(*route, payload, version)) return std::move(*reply);
        // Host routes (clipboard, settings, presets, rendering, documents) have no host here.
        return unhandledTypeReply(type, payload);
    } catch (std::exception const&) {
        // The exception's text may quote the request; it is not sent.
        return requestHandlingFailedReply(type, request);
    }
}

CoreReply answerRequestMessage(nlohmann::json const& message, std::string const& version) {
    std::string type;
    try {
        type = inferRequestTypeFromContent(message);
    } catch (std::exception const& e) {
        return jsonParseErrorReply(e.what());
    }
    if (type.empty()) return untypedMessageReply(message);
    return answerRequest(type, message, version);
}

}  // namespace tonquill
