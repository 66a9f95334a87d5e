// The request-shape check: is a JSON value an object with exactly the given member names?
// Used by the bridge, document commands, render requests and the preset libraries.
#pragma once

#include <initializer_list>

#include <nlohmann/json.hpp>

namespace tonquill {

// True when `value` is an object whose member count equals the number of names and every
// listed name is a member. Member values are not looked at.
bool jsonHasExactKeys(nlohmann::json const& value, std::initializer_list<char const*> names) noexcept;

}  // namespace tonquill
