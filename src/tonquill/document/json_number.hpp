// Converting JSON numbers to 32-bit integers without undefined behaviour.
// Every document, request and settings reader goes through this one helper.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace tonquill {

// A JSON number as int32: floating values truncate toward zero; anything outside the 32-bit
// range (including +-infinity) saturates to the nearest limit; NaN gives 0. Non-numbers give 0.
std::int32_t jsonNumberToInt32(nlohmann::json const& value) noexcept;

// The same clamp for a plain double.
std::int32_t saturatingInt32(double value) noexcept;

}  // namespace tonquill
