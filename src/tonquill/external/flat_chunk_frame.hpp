// A quick reader for inbound chunk frames in the form every sender writes them: one flat JSON
// object of ASCII strings and integers. Used by the object's chunk intake before the general parser.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tonquill::host {

// The object the JSON library would parse from the text, or nothing when the text is not a flat
// object of ASCII strings (escapes other than \u allowed) and integers that fit 64 bits, has a
// repeated key, or is not JSON at all; the caller then uses the general parser, which decides.
//
//   readFlatChunkFrame(R"({"id":"m","index":0})") == {{"id", "m"}, {"index", 0u}}
std::optional<nlohmann::json> readFlatChunkFrame(std::string_view text);

}  // namespace tonquill::host
