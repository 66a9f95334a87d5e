// The progression-parsing request: a token array analysed in a key, one item per token, with
// per-token and per-item errors. A direct-call handler of the core API.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/core/progression_tokens.hpp"
#include "tonquill/document/core_reply.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// "parse_progression_result" {"items"} or "parse_error". Lets the JSON library's type error
// through for a non-object request or a mistyped "include_intervals", key "root", "mode" or
// (minor keys) "minorScaleType".
CoreReply handleParseProgressionRequest(nlohmann::json const& request);

// The items array; a chord whose analysis throws becomes a "display_spelling_failed" error item.
nlohmann::json progressionItemsToJson(ParsedProgressionTokens const& parsed, Key const& key,
                                      std::string const& keyRootToken, bool includeIntervals);

// Appends {"index", "token", "message", "code"} for every error item of `items` that has a "code".
void appendItemFailures(nlohmann::json const& items, nlohmann::json& errors);

// {"error": message, "errors": [], "items": []} with the request id attached.
nlohmann::json parseErrorPayload(std::string const& message, std::string const& requestId);

}  // namespace tonquill
