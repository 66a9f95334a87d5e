// Core's door for one request line: a JSON request message in, the compact JSON reply line out.
// Called by the request-line fuzz target and tests; tonquill-run goes through the host object instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tonquill/core/request_json.hpp"
#include "tonquill/document/core_reply.hpp"

namespace tonquill {


// The reply line to one request line: {"payload": ..., "type": ...} as compact JSON with non-ASCII
// characters escaped; none for a blank line. Answers as the host bridge answers the same bare JSON
// message: "JSON parse error: " with the parser's text for text that does not parse (or nests too
// deep), the untyped-message errors, the core reply or the request-level errors. Throws nothing of
// its own (only allocation failure).
//
//   answerRequestLine(R"({"type": "parse_chord", "chord": "Dm7"})", kCoreVersionText)
//   == R"({"payload":{"category":"minor","quality":"m7","root":"D","symbol":"Dm7"},"type":"parse_result"})"
std::optional<std::string> answerRequestLine(std::string_view line, std::string const& version);

// The reply as one compact line, non-ASCII escaped; throws the library's type error 316 when a
// text holds invalid UTF-8.
std::string replyLineText(CoreReply const& reply);

}  // namespace tonquill
