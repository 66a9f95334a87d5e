// requestIdOf: the request id a core handler echoes in its reply.
// Shared by the core handlers and the generation handlers the dispatcher routes to.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// The request's "request_id" when the request is an object and the member is a JSON
// string; "" otherwise (numbers, null and other types count as absent).
std::string requestIdOf(const nlohmann::json& request);

}  // namespace tonquill
