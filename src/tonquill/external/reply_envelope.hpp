// The reply envelope {type, ok, request_id, error, payload} and the text every outgoing JSON
// message is written as. Used by the outlet framing and the bridge response queue.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The envelope of one reply: a non-object payload becomes {"value": payload}; "ok" is false for
// the type "error", a type ending in "_error" (longer than "_error"), a payload "success": false
// or a payload with an "error" member; a string "request_id" moves out of the payload.
//
//   makeBridgeEnvelope("ready_ack", {}) == {"ok": true, "payload": {}, "type": "ready_ack"}
nlohmann::json makeBridgeEnvelope(std::string const& type, nlohmann::json payload);

// True for "error" and for types longer than six characters ending in "_error".
bool isFailureReplyType(std::string const& type) noexcept;

// outgoingJsonText of makeBridgeEnvelope(type, payload), written without copying the payload.
std::string bridgeEnvelopeText(std::string const& type, nlohmann::json const& payload);
// The same appended to the text (which may be left part-written when it throws).
void appendBridgeEnvelopeText(std::string& text, std::string const& type, nlohmann::json const& payload);

// Compact, keys sorted, every non-ASCII character escaped; throws the library's type error 316
// when a text holds invalid UTF-8.
std::string outgoingJsonText(nlohmann::json const& value);
// The same appended to the text (which may be left part-written when it throws).
void appendOutgoingJsonText(std::string& text, nlohmann::json const& value);

}  // namespace tonquill
