// The quick outgoing writer writes every value byte for byte as the library's compact ASCII
// writer does, and fails as it does on invalid UTF-8.
#include "tonquill/external/outgoing_json_writer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "external_test_support.hpp"

namespace tonquill::testing {
namespace {

// The prefix is written first and then cut off, which checks that the writer appends to existing
// text rather than replacing it.
std::string written(json const& value) {
    std::string text = "prefix:";
    appendOutgoingJson(text, value);
    return text.substr(7);
}

TEST(OutgoingJsonWriter, WritesWhatTheLibraryWrites) {
    json binary = json::binary({1, 2, 255}, 7);
    // The values include NaN, both infinities, the smallest subnormal, binary values with and
    // without a subtype, an embedded NUL, text beyond the Basic Multilingual Plane and nested
    // containers.
    std::vector<json> const values = {
        nullptr, true, false, 0, 0u, -1, 42u,
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(),
        0.0, -0.0, 0.25, 1e308, 5e-324, -1.5e-7, 100.0, 1e21, 123456789.125,
        std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        "", "plain text ~!", "quote \" and backslash \\ and slash /", "\b\f\n\r\t\x01\x1f\x7f",
        "B\u266d and \U0001F600", std::string("a\0b", 3),
        json::object(), json::array(), binary, json::binary({}),
        {{"pitch", 60}, {"startBeats", 0.25}, {"name", "C\u266d"}, {"\u266d key", {1, 2.5, "x", nullptr}},
         {"quote\"key", json::object()}, {"", json::array()}},
        json::array({json::array({json::array()}), json::object({{"a", json::object({{"b", -2}})}})}),
    };
    for (auto const& value : values) {
        EXPECT_EQ(written(value), value.dump(-1, ' ', true, json::error_handler_t::strict)) << value.dump();
    }
}

TEST(OutgoingJsonWriter, InvalidUtf8FailsWithTheLibrarysError) {
    std::vector<json> const values = {"\xff", {{"k", "ok\xc3"}}, {{"bad\x80key", 1}}, json::array({1, "\xed\xa0\x80"})};
    for (auto const& value : values) {
        // The library's own message for each bad value is captured first. An empty message would
        // mean the library accepted the value, and that stops the test.
        std::string expected;
        try {
            (void)value.dump(-1, ' ', true, json::error_handler_t::strict);
        } catch (json::type_error const& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            (void)written(value);
            // Reaching this line means the writer returned normally where the library throws.
            ADD_FAILURE() << expected;
        } catch (json::type_error const& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

}  // namespace
}  // namespace tonquill::testing
