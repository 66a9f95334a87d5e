/*
 * Checks jsonHasExactKeys: it is true only for an object whose member names are exactly the listed
 * set. Member order and values are ignored, and names are compared case-sensitively.
 */
#include "tonquill/document/json_shape.hpp"

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

TEST(JsonHasExactKeys, NonObjectsNeverMatch) {
    // Non-objects fail even against an empty list, so an empty list is not satisfied vacuously.
    for (json const& value : {json(nullptr), json(3), json("a"), json::array({"a"}), json(true)}) {
        EXPECT_FALSE(jsonHasExactKeys(value, {})) << value.dump();
        EXPECT_FALSE(jsonHasExactKeys(value, {"a"})) << value.dump();
    }
}

TEST(JsonHasExactKeys, ComparesTheMemberSetExactly) {
    struct Case {
        char const* object;
        bool expected;
    };
    Case const cases[] = {
        {R"({"a":1,"b":2})", true},           // any member order, values ignored
        {R"({"b":null,"a":[1]})", true},
        {R"({"a":1})", false},                // one missing
        {R"({"a":1,"b":2,"c":3})", false},    // one extra
        {R"({"a":1,"c":2})", false},          // right count, unlisted name in place of a listed one
        {R"({"A":1,"b":2})", false},          // case-sensitive
        {R"({})", false},
    };
    for (auto const& c : cases) {
        // Every case is checked against the list {"a","b"}.
        EXPECT_EQ(jsonHasExactKeys(json::parse(c.object), {"a", "b"}), c.expected) << c.object;
    }
}

TEST(JsonHasExactKeys, EmptyListMatchesOnlyTheEmptyObject) {
    // An empty list matches only an object with no members.
    EXPECT_TRUE(jsonHasExactKeys(json::object(), {}));
    EXPECT_FALSE(jsonHasExactKeys(json{{"a", 1}}, {}));
}

}  // namespace
}  // namespace tonquill
