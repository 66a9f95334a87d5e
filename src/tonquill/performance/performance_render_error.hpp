// The "performance_render_error" reply of a failed render request.
// Made by the render request handler and by the bridge when a render fails outside it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"

namespace tonquill {

// Flat payload {"request_id", "operation", "code", "message", "error"}; the request's id and
// operation count only when the request is an object and the member is a string, else ""; the
// operation is cut as echoedInput cuts it.
CoreReply makePerformanceRenderError(nlohmann::json const& request, std::string const& code,
                                     std::string const& message);

}  // namespace tonquill
