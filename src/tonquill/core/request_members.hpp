// Readers of the optional members of a core request: an absent member takes the default, a member
// of another JSON type (null included) throws the JSON library's type error. Used by the core handlers.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// A number or boolean as int32: fractions truncate toward zero, values beyond the 32-bit range
// saturate, true and false read 1 and 0. A non-object request throws the library's 306.
//
//   requestInt32({{"octave", 1e300}}, "octave", 4) == 2147483647
std::int32_t requestInt32(nlohmann::json const& request, char const* key, std::int32_t fallback);

// requestInt32 clamped to lo..hi (at most hi first, then at least lo).
std::int32_t requestClampedInt32(nlohmann::json const& request, char const* key, std::int32_t fallback,
                                 std::int32_t lo, std::int32_t hi);

bool requestBool(nlohmann::json const& request, char const* key, bool fallback);

// The member as text, or the empty text when absent.
std::string requestString(nlohmann::json const& request, char const* key);

}  // namespace tonquill
