// A quick parse of JSON text into the library's value through simdjson, for texts it reads exactly
// as the JSON library would. Used by the request parse ahead of the library's own parser.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tonquill {

// What nlohmann::json::parse gives for the text: non-negative integers unsigned, negative ones
// signed, other numbers double, the last of repeated keys. Nothing whenever that cannot be vouched
// for: the text is no JSON simdjson accepts (a syntax error, an integer beyond 64 bits, a number
// out of double range, invalid UTF-8, ...), a container lies maxNesting or more containers deep,
// or an integer zero may have been written "-0" (the library keeps it signed). The caller then
// parses with the library, which decides and words any error. Throws only on allocation failure.
//
//   parseJsonFast(R"({"a":[1,-2,0.5]})", 512) == json{{"a", {1u, -2, 0.5}}}
//   parseJsonFast("[1,", 512) == std::nullopt
std::optional<nlohmann::json> parseJsonFast(std::string_view text, int maxNesting);

}  // namespace tonquill
