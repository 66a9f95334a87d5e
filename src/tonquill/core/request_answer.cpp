/*
 * Routes a request to its reply. An empty or unknown type is refused, an enveloped request is
 * unwrapped, core dispatch is tried first, and only what it leaves unanswered goes to the host.
 * answerRequest calls this without a host and turns any escaping standard exception into the
 * generic failure reply. answerRequestMessage first finds the type a bare message carries or
 * implies.
 */
#include "tonquill/core/request_answer.hpp"

#include <exception>

#include "tonquill/core/core_dispatch.hpp"
#include "tonquill/core/request_envelope.hpp"
#include "tonquill/core/request_error_reply.hpp"

namespace tonquill {

std::optional<CoreReply> routeTypedRequest(std::string const& type, nlohmann::json const& request,
                                           std::string const& version, HostRouteAnswers* host) {
    if (type.empty()) return missingTypeReply(request);
    RouteInfo const* route = findRouteInfo(type);
    if (route == nullptr) return unknownTypeReply(type, request);
    // Only an envelope needs a new value; a plain request is its own payload (4 MiB are not copied).
    bool const enveloped = request.is_object() && request.contains("payload");
    // For a plain request, unwrapped stays null and payload binds to request itself; unwrapped is
    // a named local so that payload never refers to a temporary.
    nlohmann::json const unwrapped = enveloped ? requestPayloadOf(type, request) : nlohmann::json();
    nlohmann::json const& payload = enveloped ? unwrapped : request;
    // When dispatch gives no reply, the request goes to the host, or becomes "unhandled_type" when
    // there is none.
    if (std::optional<CoreReply> reply = dispatchCoreRequest(*route, payload, version)) return reply;
    if (host == nullptr) return unhandledTypeReply(type, payload);
    return host->answerHostRoute(*route, type, payload);
}

BareMessageType typeOfBareMessage(nlohmann::json const& message) {
    BareMessageType typed;
    try {
        typed.type = inferRequestTypeFromContent(message);
    } catch (std::exception const& e) {
        typed.refusal = jsonParseErrorReply(e.what());
        return typed;
    }
    if (typed.type.empty()) typed.refusal = untypedMessageReply(message);
    return typed;
}

CoreReply answerRequest(std::string const& type, nlohmann::json const& request, std::string const& version) {
    try {
        // Without a host, every path of routeTypedRequest that does not throw returns a reply, so
        // this dereference always finds a value.
        return *routeTypedRequest(type, request, version, nullptr);
    } catch (std::exception const&) {
        // The exception's text may quote the request; it is not sent.
        return requestHandlingFailedReply(type, request);
    }
}

CoreReply answerRequestMessage(nlohmann::json const& message, std::string const& version) {
    BareMessageType typed = typeOfBareMessage(message);
    if (typed.refusal) return std::move(*typed.refusal);
    return answerRequest(typed.type, message, version);
}

}  // namespace tonquill
