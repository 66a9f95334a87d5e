// Parsing the texts the user-settings store reads (the settings file, the legacy file, a value to
// set) with the requests' nesting bound, so that no file under the read limit nests deep enough
// to exhaust the stack when its value is copied, compared or written. Used by the store only.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "tonquill/document/bounded_json.hpp"

namespace tonquill::host {

// The requests' nesting bound: no setting nests beyond three levels, so only hostile files come
// near it.
inline constexpr int kMaxUserSettingsNesting = kMaxJsonNesting;

// Strict JSON (no comments). A text that is not JSON throws the library's parse error text, its
// quoted token cut as replies cut request input (echoedParserMessage); a container opened inside
// kMaxUserSettingsNesting others throws std::runtime_error "nesting deeper than 512 levels", as
// a text that does not parse.
nlohmann::json parseUserSettingsJson(std::string_view text);

}  // namespace tonquill::host
