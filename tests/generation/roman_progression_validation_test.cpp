/*
 * Checks handleValidateRomanProgression, which reads the "roman" array of a request and replies
 * with a "roman_progression_validation" payload. The payload gives validity plus the positions and
 * texts of the tokens it cannot read. A "%" entry repeats the string before it, so it is invalid
 * when it comes first or when it repeats an invalid token. Positions count only string entries.
 * The reply is invalid unless the request is an object with a non-empty "roman" array. A non-empty
 * string "request_id" is echoed back, and any other id is dropped.
 */
#include "tonquill/generation/roman_progression_validation.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tonquill {
namespace {

using nlohmann::json;

struct ValidationCase {
    json request;
    json expected;  // the whole payload
};

TEST(RomanProgressionValidation, ReportsUnreadableTokensByPositionAmongStrings) {
    // Builds the expected payload, whose three keys are present in every case whether the
    // progression is valid or not.
    auto const payload = [](bool valid, json indices, json tokens) {
        return json{{"valid", valid}, {"invalid_indices", indices}, {"invalid_tokens", tokens}};
    };
    // In the {7, "I", "q"} case the number is skipped, so "q" is reported at position 1, the
    // second string, rather than 2.
    ValidationCase const cases[] = {
        {{{"roman", {"I", "IV", "V"}}}, payload(true, json::array(), json::array())},
        {{{"roman", {"I", "%", "xyz"}}}, payload(false, {2}, {"xyz"})},
        {{{"roman", {"%", "I"}}}, payload(false, {0}, {"%"})},
        {{{"roman", {"xyz", "%"}}}, payload(false, {0, 1}, {"xyz", "%"})},
        {{{"roman", {"%", "xyz", "%", "V7"}}}, payload(false, {0, 1, 2}, {"%", "xyz", "%"})},
        {{{"roman", json::array()}}, payload(false, json::array(), json::array())},
        {{{"roman", {"%", "%"}}}, payload(false, {0, 1}, {"%", "%"})},
        {{{"roman", {7, "I", "q"}}}, payload(false, {1}, {"q"})},
        {{{"roman", {"bVII7", "viiø7", "#iv°7", "I/V"}}}, payload(true, json::array(), json::array())},
        {{{"roman", "I IV"}}, payload(false, json::array(), json::array())},
        {{{"other", {"I"}}}, payload(false, json::array(), json::array())},
        {json::array({"I"}), payload(false, json::array(), json::array())},
        {{{"roman", {"I"}}, {"request_id", "r1"}},
         {{"valid", true}, {"invalid_indices", json::array()}, {"invalid_tokens", json::array()}, {"request_id", "r1"}}},
        {{{"roman", {"I"}}, {"request_id", ""}}, payload(true, json::array(), json::array())},
        {{{"roman", {"I"}}, {"request_id", 5}}, payload(true, json::array(), json::array())},
    };
    for (auto const& c : cases) {
        CoreReply const reply = handleValidateRomanProgression(c.request);
        EXPECT_EQ(reply.type, "roman_progression_validation");
        // The dumped request names the failing row, since the table rows have no labels.
        EXPECT_EQ(reply.payload, c.expected) << c.request.dump();
    }
}

// Repeats refer to their entry instead of copying it: a large token repeated many times is
// checked once and the reply lists only the positions.
TEST(RomanProgressionValidation, RepeatsOfALargeTokenStayCheap) {
    // One token of 2^20 characters followed by 100000 "%" entries that each stand for it.
    json roman = json::array({std::string(1 << 20, 'q')});
    for (int i = 0; i < 100000; ++i) roman.push_back("%");
    CoreReply const reply = handleValidateRomanProgression(json{{"roman", std::move(roman)}});
    // Every repeat is listed by position, so the count is all 100001 entries, the large token
    // included.
    ASSERT_EQ(reply.payload["invalid_indices"].size(), 100001u);
    EXPECT_EQ(reply.payload["invalid_indices"][100000], 100000);
    // A repeat is reported by its own text "%", not by the large token it stands for.
    EXPECT_EQ(reply.payload["invalid_tokens"][100000], "%");
    EXPECT_EQ(reply.payload["valid"], false);
}

}  // namespace
}  // namespace tonquill
