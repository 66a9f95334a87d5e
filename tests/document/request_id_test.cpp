/*
 * Checks requestIdOf. It returns the request_id member only when the value is an object whose
 * request_id is a string. Every other case gives an empty string, the same result as a present but
 * empty id.
 */
#include "tonquill/document/request_id.hpp"

#include <gtest/gtest.h>

namespace tonquill {
namespace {

TEST(RequestIdOf, OnlyAStringMemberOfAnObjectCounts) {
    using nlohmann::json;
    // Numbers, null and arrays as the id, a missing member, an array holding the name and a bare
    // string all give an empty result.
    const std::pair<json, std::string> cases[] = {
        {json{{"request_id", "abc"}}, "abc"},
        {json{{"request_id", ""}}, ""},
        {json{{"request_id", 7}}, ""},
        {json{{"request_id", nullptr}}, ""},
        {json{{"request_id", json::array({"x"})}}, ""},
        {json{{"other", "x"}}, ""},
        {json::array({"request_id"}), ""},
        {json("request_id"), ""},
    };
    for (const auto& [request, expected] : cases) {
        EXPECT_EQ(requestIdOf(request), expected) << request.dump();
    }
}

}  // namespace
}  // namespace tonquill
