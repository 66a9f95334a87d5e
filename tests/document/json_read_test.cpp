/*
 * Checks the json_read helpers: optional member readers for strings and ints, the unsigned and
 * signed number conversions, and throwJsonTypeError. Reads run inside outcomeOf so that thrown
 * failures are compared as text, and "none" stands for an empty optional.
 */
#include "tonquill/document/json_read.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "codec_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::outcomeOf;
using testing::parse;

TEST(JsonRead, OptionalMembers) {
    struct Case {
        char const* object;
        char const* text;    // readOptionalString(object, "k"): value, "none" or the failure
        char const* number;  // readOptionalInt(object, "k"): value, "none" or the failure
    };
    // A null or absent member gives no value, and so does a container that is not an object, for
    // both readers. readOptionalInt accepts numbers and booleans and truncates and saturates them:
    // -7.8 gives -7, false gives 0, and 99999999999 gives 2147483647. readOptionalString accepts
    // only strings.
    Case const cases[] = {
        {R"({"k":"v"})", "v", testing::kTypeError},
        {R"({"k":null})", "none", "none"},
        {R"({"other":1})", "none", "none"},
        {R"({"k":-7.8})", testing::kTypeError, "-7"},
        {R"({"k":false})", testing::kTypeError, "0"},
        {R"({"k":[]})", testing::kTypeError, testing::kTypeError},
        {R"({"k":{}})", testing::kTypeError, testing::kTypeError},
        {R"({"k":99999999999})", testing::kTypeError, "2147483647"},
        {R"(["k"])", "none", "none"},
        {R"("k")", "none", "none"},
        {"null", "none", "none"},
    };
    for (Case const& c : cases) {
        json const object = parse(c.object);
        // Reset before each read so that an empty optional shows as "none" rather than the
        // previous case's value.
        std::string text = "none";
        std::string outcome = outcomeOf([&] {
            if (auto const read = readOptionalString(object, "k")) text = *read;
        });
        EXPECT_EQ(outcome == testing::kOk ? text : outcome, c.text) << c.object;
        std::string number = "none";
        outcome = outcomeOf([&] {
            if (auto const read = readOptionalInt(object, "k")) number = std::to_string(*read);
        });
        EXPECT_EQ(outcome == testing::kOk ? number : outcome, c.number) << c.object;
    }
}

TEST(JsonRead, UnsignedConversionsNeverOverflow) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        json value;
        std::uint64_t u64;
        std::uint32_t u32;
    };
    // Expected results: -1 gives the all-ones value at both widths, and -1.5 gives the same. -0.5
    // truncates to 0. 4294967297 (2^32+1) keeps only the low bits as 1 at 32 bits. 1e30 and
    // infinity saturate, -1e30 gives 2^63 at 64 bits and 0 at 32 bits, and NaN gives 0.
    std::vector<Case> const cases = {
        {json(7), 7, 7},
        {json(-1), kMax, 0xFFFFFFFFU},
        {json(-1.5), kMax, 0xFFFFFFFFU},
        {json(-0.5), 0, 0},
        {json(true), 1, 1},
        {json(4294967297ULL), 4294967297ULL, 1},
        {json(4294967297.9), 4294967297ULL, 1},
        {json(1e19), 10000000000000000000ULL, static_cast<std::uint32_t>(10000000000000000000ULL)},
        {json(1e30), kMax, 0xFFFFFFFFU},
        {json(-1e30), 1ULL << 63, 0},
        {json(std::numeric_limits<double>::infinity()), kMax, 0xFFFFFFFFU},
        {json(std::numeric_limits<double>::quiet_NaN()), 0, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(readJsonUInt64(c.value), c.u64) << c.value.dump();
        EXPECT_EQ(readJsonUInt32(c.value), c.u32) << c.value.dump();
    }
    // Null, strings, arrays and objects throw a type error instead of converting, for the unsigned
    // reader and the signed int32 reader alike.
    for (char const* bad : {"null", R"("1")", "[]", "{}"}) {
        EXPECT_EQ(outcomeOf([&] { readJsonUInt64(parse(bad)); }), testing::kTypeError) << bad;
        EXPECT_EQ(outcomeOf([&] { readJsonInt32(parse(bad)); }), testing::kTypeError) << bad;
    }
}

// The message is first taken from the library's own error for reading a number as an array.
// throwJsonTypeError("array", ...) must then produce the same text and id 302.
TEST(JsonRead, TypeErrorReadsLikeTheLibrarys) {
    json const number = 5;
    std::string library;
    try {
        (void)number.get<std::vector<int>>();
    } catch (json::type_error const& e) {
        library = e.what();
    }
    try {
        throwJsonTypeError("array", number);
    } catch (json::type_error const& e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_EQ(std::string(e.what()), library);
    }
}

}  // namespace
}  // namespace tonquill
