// Reading helpers shared by the document codec: checked number conversions without undefined
// behaviour and the optional-member readers; used by every section, slot and attack reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// Throws the JSON library's own type error "type must be <expected>, but is <type>".
[[noreturn]] void throwJsonTypeError(char const* expected, nlohmann::json const& value);

// A number or boolean as int32: floats truncate toward zero, out-of-range values saturate,
// booleans read as 0 or 1; any other type throws the library's type error.
std::int32_t readJsonInt32(nlohmann::json const& value);

// A number or boolean as an unsigned integer. Integers convert as the library converts them
// (negative ones wrap); a float converts as the integer it truncates to, saturating at the
// ends of the 64-bit range. Any other type throws the library's type error.
std::uint64_t readJsonUInt64(nlohmann::json const& value);
std::uint32_t readJsonUInt32(nlohmann::json const& value);

// An optional text member: none when the value is not an object, the key is absent or the
// member is null; a member of another type throws the library's type error.
std::optional<std::string> readOptionalString(nlohmann::json const& value, char const* key);

// An optional int32 member under the same rules, converted as readJsonInt32 converts.
std::optional<std::int32_t> readOptionalInt(nlohmann::json const& value, char const* key);

}  // namespace tonquill
