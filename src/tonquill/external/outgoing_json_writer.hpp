// Writing a JSON value as the library's compact, ASCII-only writer does, onto the end of a text,
// quickly for the plain values replies are made of. Used by the reply envelope's text.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// Appends exactly value.dump(-1, ' ', true, strict). Containers, numbers, literals and strings of
// printable ASCII without quotes or backslashes are written here; every other string (and any
// binary or discarded value) goes through the library's writer, which also throws its type error
// 316 on invalid UTF-8 (leaving the text part-written).
void appendOutgoingJson(std::string& text, nlohmann::json const& value);

}  // namespace tonquill
