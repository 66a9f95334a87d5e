// Parsing JSON text with a nesting bound, so that no value nests deep enough to exhaust the stack
// when it is copied, compared or written. Used by the request parse and the settings store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tonquill {

// The bound requests and settings texts share: no request or setting nests beyond a few levels,
// so only hostile texts come near it.
inline constexpr int kMaxJsonNesting = 512;

struct BoundedJsonParse {
    nlohmann::json value;
    std::optional<std::string> failure;  // the library's text, or the nesting refusal
};

// Strict JSON (no comments). A container opened inside `maxNesting` others fails with "nesting
// deeper than <maxNesting> levels"; a syntax error anywhere in the text wins over that. Throws
// only on allocation failure.
BoundedJsonParse parseJsonWithNestingBound(std::string_view text, int maxNesting);

}  // namespace tonquill
