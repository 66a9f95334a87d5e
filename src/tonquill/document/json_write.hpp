// Member-by-member building of JSON objects for the document writers: a braced initializer list
// builds and destroys a temporary two-element array per member, which dominates large writes.
#pragma once

#include <utility>

#include <nlohmann/json.hpp>

namespace tonquill {

using JsonObject = nlohmann::json::object_t;

// Adds one member; O(1) when members are added in ascending key order (the end is the hint).
inline void putMember(JsonObject& object, char const* key, nlohmann::json value) {
    object.emplace_hint(object.end(), key, std::move(value));
}

inline nlohmann::json toJson(JsonObject&& object) { return nlohmann::json(std::move(object)); }

}  // namespace tonquill
