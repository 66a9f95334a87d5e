/*
 * Unwraps an enveloped request into the payload a handler reads. It first checks that the payload
 * is an object and that the envelope's type, when set, matches the routed type.
 */
#include "tonquill/core/request_envelope.hpp"

#include <stdexcept>

namespace tonquill {

nlohmann::json requestPayloadOf(std::string const& type, nlohmann::json const& request) {
    if (!request.is_object()) return request;
    auto const payload = request.find("payload");
    if (payload == request.end()) return request;
    if (!payload->is_object()) throw std::runtime_error("Expected request payload object");
    std::string const envelopeType = request.value("type", std::string());
    if (!envelopeType.empty() && envelopeType != type) throw std::runtime_error("Request type mismatch");

    nlohmann::json unwrapped = *payload;
    auto const id = request.find("request_id");
    // A request_id that is already in the payload wins over the envelope's.
    if (id != request.end() && id->is_string() && !unwrapped.contains("request_id")) {
        unwrapped["request_id"] = *id;
    }
    return unwrapped;
}

}  // namespace tonquill
