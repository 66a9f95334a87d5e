// Element checks against the document contract: exact member lists, integer limits with a
// step, enumerated texts. The building blocks of the rhythm, attack and gesture validators.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace tonquill {

// True when value is an object with exactly the members named by the contract's member
// list (an array of strings); the order is irrelevant and values are not looked at.
bool hasContractShape(nlohmann::json const& value, nlohmann::json const& memberList);

// True when value is a JSON integer (not a float, not a boolean) within the contract limit
// object {minimum, maximum, step}, on a whole step from minimum. The limit is read only once
// the value is known to be an integer.
bool isWithinContractConstraint(nlohmann::json const& value, nlohmann::json const& constraint);

// True when value is a JSON string equal (case-sensitive) to one of the texts of the list.
bool isContractEnumValue(nlohmann::json const& enumList, nlohmann::json const& value);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

// The full value of a JSON integer (signed or unsigned, never a float or boolean) when it lies
// within [low, high]; none otherwise. Values beyond the 64-bit signed range are out of range.
std::optional<std::int64_t> jsonIntegerWithin(nlohmann::json const& value, std::int64_t low,
                                               std::int64_t high) noexcept;

// Whether value - minimum is a whole multiple of step; a zero step allows only minimum.
// Callers keep value and minimum within the 32-bit range.
bool isOnStep(std::int64_t value, std::int64_t minimum, std::int64_t step) noexcept;

}  // namespace detail

}  // namespace tonquill
