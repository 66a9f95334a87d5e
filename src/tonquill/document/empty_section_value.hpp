// The empty-value test of the sections that accept an empty value as their default (gesture,
// bass split, clip sync); used by those three section readers.
#pragma once

#include <nlohmann/json.hpp>

namespace tonquill {

// True for null, an object without members and an array without elements.
inline bool isEmptySectionValue(nlohmann::json const& value) noexcept {
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

}  // namespace tonquill
