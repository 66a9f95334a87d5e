/*
 * Builds the error reply for a failed performance render. It copies the request's id and operation
 * and repeats the message under both "message" and "error".
 */
#include "tonquill/performance/performance_render_error.hpp"

#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/request_id.hpp"

namespace tonquill {

namespace {

// Gives "" for a request that is not an object or a member that is missing or not a string, so
// even a malformed request gets a reply.
std::string stringMemberOf(nlohmann::json const& request, char const* key) {
    if (!request.is_object()) return {};
    auto const it = request.find(key);
    if (it == request.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

CoreReply makePerformanceRenderError(nlohmann::json const& request, std::string const& code,
                                     std::string const& message) {
    nlohmann::json payload = nlohmann::json::object();
    payload["request_id"] = requestIdOf(request);
    payload["operation"] = echoedInput(stringMemberOf(request, "operation"));
    payload["code"] = code;
    payload["message"] = message;
    payload["error"] = message;
    return CoreReply{"performance_render_error", std::move(payload)};
}

}  // namespace tonquill
