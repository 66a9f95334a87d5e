/*
 * Lenient readers for document members. Numbers and booleans convert, with booleans reading as 1
 * or 0, and any other type throws the library's type_error 302. The optional readers treat a
 * non-object, a missing key or null as none. Int32 clamping is delegated to jsonNumberToInt32.
 */
#include "tonquill/document/json_read.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "tonquill/document/json_number.hpp"

namespace tonquill {

void throwJsonTypeError(char const* expected, nlohmann::json const& value) {
    throw nlohmann::json::type_error::create(
        302, std::string("type must be ") + expected + ", but is " + value.type_name(), &value);
}

std::int32_t readJsonInt32(nlohmann::json const& value) {
    if (value.is_number()) return jsonNumberToInt32(value);
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    throwJsonTypeError("number", value);
}

std::uint64_t readJsonUInt64(nlohmann::json const& value) {
    using Limits = std::numeric_limits<std::uint64_t>;
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // A negative integer wraps, so -1 gives 2^64-1.
    if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    if (value.is_boolean()) return value.get<bool>() ? 1U : 0U;
    if (!value.is_number_float()) throwJsonTypeError("number", value);
    double const d = value.get<double>();
    if (std::isnan(d)) return 0;
    double const t = std::trunc(d);
    // 2^64 and -2^63 are exact doubles; everything strictly between converts without UB.
    constexpr double kTwo64 = 18446744073709551616.0;
    constexpr double kTwo63 = 9223372036854775808.0;
    // A float at or above 2^64, such as 1e20, saturates to the maximum. A non-negative float below
    // that converts directly.
    if (t >= kTwo64) return Limits::max();
    if (t >= 0) return static_cast<std::uint64_t>(t);
    // Negative floats pass through int64 so they wrap as negative integers do. For example, -1.5
    // truncates to -1 and gives 2^64-1. At or below -2^63 they pin to the bit pattern of the int64
    // minimum.
    if (t <= -kTwo63) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
}

std::uint32_t readJsonUInt32(nlohmann::json const& value) {
    // Keeps the low 32 bits of the 64-bit result, so 2^32+5 reads as 5 and -1 reads as 4294967295.
    return static_cast<std::uint32_t>(readJsonUInt64(value));
}

std::optional<std::string> readOptionalString(nlohmann::json const& value, char const* key) {
    if (!value.is_object()) return std::nullopt;
    auto const it = value.find(key);
    if (it == value.end() || it->is_null()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::int32_t> readOptionalInt(nlohmann::json const& value, char const* key) {
    if (!value.is_object()) return std::nullopt;
    auto const it = value.find(key);
    if (it == value.end() || it->is_null()) return std::nullopt;
    return readJsonInt32(*it);
}

}  // namespace tonquill
