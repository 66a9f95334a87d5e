// Parsing the JSON text of one request with a nesting bound. Used by the request line and the
// host object, so that no request nests deep enough to exhaust the stack when it is copied or written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/document/bounded_json.hpp"

namespace tonquill {

// Nesting deeper than this is refused before any handler sees the request: copying and writing
// JSON recurse, and no request nests beyond a few levels.
inline constexpr int kMaxRequestNesting = kMaxJsonNesting;

struct ParsedRequestJson {
    nlohmann::json message;
    std::optional<std::string> failure;  // the parser's text, when the text is no usable JSON
};

// Strict JSON (no comments). A failure carries the library's text, or "nesting deeper than 512
// levels"; the text may quote invalid UTF-8 bytes it stopped at. Throws only on allocation failure.
ParsedRequestJson parseRequestJson(std::string_view text);

// The same through the JSON library's parser alone: the reference the quick parse is held to.
ParsedRequestJson parseRequestJsonWithLibrary(std::string_view text);

}  // namespace tonquill
