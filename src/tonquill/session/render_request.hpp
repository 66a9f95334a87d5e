// The "render_performance" request: phrases, clip payloads and previews of kept revisions, and
// stand-alone gesture previews. Called by the host bridge.
#pragma once

#include <nlohmann/json.hpp>

#include "tonquill/document/core_reply.hpp"
#include "tonquill/session/document_session.hpp"

namespace tonquill {

// "performance_rendered", or "performance_render_error" with code "performance_render_failed"
// for every failure; never throws a std::exception. Reads the session, never changes it.
CoreReply handleRenderPerformanceRequest(nlohmann::json const& request, DocumentSession const& session);

}  // namespace tonquill
