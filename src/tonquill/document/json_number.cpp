/*
 * Converts JSON numbers and doubles to int32 by clamping instead of casting. Integers are compared
 * with the int32 limits in their own width, and floats are truncated and then clamped by
 * saturatingInt32.
 */
#include "tonquill/document/json_number.hpp"

#include <cmath>
#include <limits>

namespace tonquill {

namespace {
constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

std::int32_t saturatingInt32(double value) noexcept {
    if (std::isnan(value)) return 0;
    double const truncated = std::trunc(value);
    // The truncated value is compared with the limits before the cast, so out-of-range input never
    // reaches the undefined conversion. For example, 3e9 gives kMax, -infinity gives kMin and 7.9
    // gives 7.
    if (truncated <= static_cast<double>(kMin)) return kMin;
    if (truncated >= static_cast<double>(kMax)) return kMax;
    return static_cast<std::int32_t>(truncated);
}

std::int32_t jsonNumberToInt32(nlohmann::json const& value) noexcept {
    if (value.is_number_unsigned()) {
        auto const v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int32_t>(v);
    }
    if (value.is_number_integer()) {
        auto const v = value.get<std::int64_t>();
        if (v < kMin) return kMin;
        if (v > kMax) return kMax;
        return static_cast<std::int32_t>(v);
    }
    if (value.is_number_float()) return saturatingInt32(value.get<double>());
    return 0;
}

}  // namespace tonquill
