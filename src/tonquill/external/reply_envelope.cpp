/*
 * Builds the reply envelope in two ways. makeBridgeEnvelope returns it as a JSON value.
 * appendBridgeEnvelopeText writes the same text straight from an object payload without copying
 * it, and falls back to the value path for other payloads. Both set ok from the type and from the
 * payload's success and error members, move a string request_id out of the payload and copy error
 * up to the envelope.
 */
#include "tonquill/external/reply_envelope.hpp"

#include "tonquill/external/outgoing_json_writer.hpp"

namespace tonquill {


// The length test keeps "_error" itself from counting as a failure. "save_error" counts, and
// "errors" does not.
bool isFailureReplyType(std::string const& type) noexcept {
    static constexpr std::string_view kSuffix = "_error";
    if (type == "error") return true;
    return type.size() > kSuffix.size() && type.compare(type.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

nlohmann::json makeBridgeEnvelope(std::string const& type, nlohmann::json payload) {
    // A non-object payload is wrapped, so 5 becomes {"value":5}. A wrapped value can never carry
    // success, error or request_id.
    if (!payload.is_object()) payload = nlohmann::json::object({{"value", std::move(payload)}});
    auto const success = payload.find("success");
    bool const failedPayload = (success != payload.end() && success->is_boolean() && !success->get<bool>()) ||
                               payload.contains("error");
    nlohmann::json envelope = nlohmann::json::object();
    envelope["type"] = type;
    envelope["ok"] = !(isFailureReplyType(type) || failedPayload);
    // A request_id that is not a string stays inside the payload and is not copied up.
    auto const id = payload.find("request_id");
    if (id != payload.end() && id->is_string()) {
        envelope["request_id"] = std::move(*id);
        payload.erase("request_id");
    }
    auto const error = payload.find("error");
    if (error != payload.end()) envelope["error"] = *error;
    envelope["payload"] = std::move(payload);
    return envelope;
}

std::string outgoingJsonText(nlohmann::json const& value) {
    std::string text;
    appendOutgoingJson(text, value);
    return text;
}

void appendOutgoingJsonText(std::string& text, nlohmann::json const& value) { appendOutgoingJson(text, value); }

std::string bridgeEnvelopeText(std::string const& type, nlohmann::json const& payload) {
    std::string text;
    appendBridgeEnvelopeText(text, type, payload);
    return text;
}

// The hand-written members must come out in the same order and with the same values as
// outgoingJsonText of makeBridgeEnvelope. For example, type "x_error" with payload {"a":1} gives
// {"ok":false,"payload":{"a":1},"type":"x_error"}.
void appendBridgeEnvelopeText(std::string& text, std::string const& type, nlohmann::json const& payload) {
    if (!payload.is_object()) {
        appendOutgoingJsonText(text, makeBridgeEnvelope(type, payload));
        return;
    }
    auto const success = payload.find("success");
    auto const error = payload.find("error");
    bool const failedPayload =
        (success != payload.end() && success->is_boolean() && !success->get<bool>()) || error != payload.end();
    auto const id = payload.find("request_id");
    bool const movesId = id != payload.end() && id->is_string();
    // Members in sorted key order, as the library writes an object: error, ok, payload, request_id, type.
    text += '{';
    if (error != payload.end()) {
        text += "\"error\":";
        appendOutgoingJsonText(text, *error);
        text += ',';
    }
    text += isFailureReplyType(type) || failedPayload ? "\"ok\":false,\"payload\":{" : "\"ok\":true,\"payload\":{";
    bool first = true;
    for (auto member = payload.begin(); member != payload.end(); ++member) {
        // The string request_id is written after the payload instead, in its sorted place in the
        // envelope.
        if (movesId && member == id) continue;
        if (!first) text += ',';
        first = false;
        appendOutgoingJsonText(text, member.key());
        text += ':';
        appendOutgoingJsonText(text, member.value());
    }
    text += '}';
    if (movesId) {
        text += ",\"request_id\":";
        appendOutgoingJsonText(text, *id);
    }
    text += ",\"type\":";
    appendOutgoingJsonText(text, type);
    text += '}';
}

}  // namespace tonquill
