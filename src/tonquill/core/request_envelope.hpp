// The request envelope {type, payload, request_id}: unwraps the payload a handler sees.
// Called by the request flow of both doors (routeTypedRequest).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The payload of `request` for a request of `type`: a copy of its "payload" member (which must be
// an object) with the envelope's string "request_id" copied in when the payload has none; the whole
// request when there is no "payload". Throws std::runtime_error "Expected request payload object"
// or "Request type mismatch" (the envelope's non-empty "type" differs), and the library's type error
// for a non-string envelope "type".
//
//   requestPayloadOf("parse_chord", {{"type", "parse_chord"}, {"payload", {{"chord", "C"}}}, {"request_id", "r9"}})
//   == {{"chord", "C"}, {"request_id", "r9"}}
nlohmann::json requestPayloadOf(std::string const& type, nlohmann::json const& request);

}  // namespace tonquill
