/*
 * Builds the uniform reply envelope (type, ok flag, optional request_id and error, payload) and
 * serializes outgoing JSON.
 */
#include "external/reply_envelope.hpp"

namespace tonquill {

// True for "error" and for any longer type ending in "_error"; the bare text "_error" is false.
bool isFailureReplyType(std::string const& type) noexcept {
    static constexpr std::string_view kSuffix = "_error";
    if (type == "error") return true;
    return type.size() > kSuffix.size() && type.compare(type.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

nlohmann::json makeBridgeEnvelope(std::string const& type, nlohmann::json payload) {
    // A non-object payload is wrapped as {"value": payload}, so the lookups below always see an
    // object.
    if (!payload.is_object()) payload = nlohmann::json::object({{"value", std::move(payload)}});
    auto const success = payload.find("success");
    bool const failedPayload = (success != payload.end() && success->is_boolean() && !success->get<bool>()) ||
                               payload.contains("error");
    nlohmann::json envelope = nlohmann::json::object();
    envelope["type"] = type;
    // ok is false if the type names a failure, if the payload has success set to false, or if it
    // has any "error" key.
    envelope["ok"] = !(isFailureReplyType(type) || failedPayload);
    auto const id = payload.find("request_id");
    if (id != payload.end() && id->is_string()) {
        // Only a string request_id moves up to the envelope; any other kind stays inside the
        // payload.
        envelope["request_id"] = std::move(*id);
        payload.erase("request_id");
    }
    auto const error = payload.find("error");
    // The error is copied rather than moved, so it appears both at the top level and in the
    // payload.
    if (error != payload.end()) envelope["error"] = *error;
    envelope["payload"] = std::move(payload);
    return envelope;
}

std::string outgoingJsonText(nlohmann::json const& value) {
    // Non-ASCII text is escaped, and the strict handler throws on invalid UTF-8 instead of
    // replacing it.
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::strict);
}

}  // namespace tonquill
