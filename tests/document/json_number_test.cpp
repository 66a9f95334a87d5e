/*
 * Checks jsonNumberToInt32. Fractional values truncate toward zero, values beyond the int32 range
 * saturate at the nearer bound, and NaN or non-numbers give 0 without throwing.
 */
#include "tonquill/document/json_number.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tonquill {
namespace {

constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
constexpr auto kMax = std::numeric_limits<std::int32_t>::max();

TEST(JsonNumberToInt32, TruncatesInRangeAndSaturatesOutside) {
    struct Case {
        char const* text;
        std::int32_t expected;
    };
    // Examples: 2.9 becomes 2 and -2.9 becomes -2. 4294967396, which is 2^32+100, saturates to the
    // maximum instead of wrapping to 100. 2147483647.9 truncates to exactly the maximum.
    Case const cases[] = {
        {"0", 0},           {"-7", -7},          {"2.9", 2},
        {"-2.9", -2},       {"2147483647", kMax}, {"-2147483648", kMin},
        {"2147483648", kMax}, {"4294967396", kMax}, {"-1e20", kMin},
        {"1e300", kMax},    {"-1e300", kMin},    {"18446744073709551615", kMax},
        {"-9223372036854775808", kMin}, {"2147483647.9", kMax}, {"-2147483648.9", kMin},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(jsonNumberToInt32(nlohmann::json::parse(c.text)), c.expected) << c.text;
    }
}

TEST(JsonNumberToInt32, NonFiniteAndNonNumbers) {
    EXPECT_EQ(jsonNumberToInt32(nlohmann::json(std::numeric_limits<double>::infinity())), kMax);
    EXPECT_EQ(jsonNumberToInt32(nlohmann::json(-std::numeric_limits<double>::infinity())), kMin);
    // NaN has no nearer bound, so it maps to 0, the same value as the non-number string.
    EXPECT_EQ(jsonNumberToInt32(nlohmann::json(std::numeric_limits<double>::quiet_NaN())), 0);
    EXPECT_EQ(jsonNumberToInt32(nlohmann::json("12")), 0);
}

}  // namespace
}  // namespace tonquill
