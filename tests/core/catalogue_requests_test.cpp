#include "tonquill/core/catalogue_requests.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core_request_test_support.hpp"
#include "tonquill/document/rhythm_pattern.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

TEST(CatalogueRequests, VoicingStylesOfferFiveStylesWithoutShell) {
    CoreReply const reply = handleGetVoicingStyles(json::object());
    EXPECT_EQ(reply.type, "voicing_styles");
    EXPECT_EQ(reply.payload, request(R"({"styles": [
        {"id": "closed", "name": "Closed", "description": "Tight voicing within one octave"},
        {"id": "anthem", "name": "Anthem", "description": "Full two-hand voicing with doublings"},
        {"id": "split", "name": "Split", "description": "Root+5th low register, guides high"},
        {"id": "guide-color", "name": "Guide+Color", "description": "Root + guide tones + available color tones"},
        {"id": "kenny-barron", "name": "Open", "description": "Two-handed open voicing"}]})"));
}

TEST(CatalogueRequests, RelevantVoicingsCountTheChordOrIntervals) {
    json const two = {"closed", "anthem", "guide-color", "kenny-barron"};
    json const all = {"closed", "anthem", "split", "guide-color", "kenny-barron"};
    json const none = {"closed", "kenny-barron"};
    struct Case {
        char const* request;
        json styles;
    };
    Case const cases[] = {
        {R"({"chord": "Cmaj7"})", all},
        {R"({"chord": "C5"})", two},
        // A chord that does not parse counts as no intervals, whatever "intervals" holds.
        {R"({"chord": "Hmaj7", "intervals": [0, 4, 7]})", none},
        {R"({"intervals": [0, 7]})", two},
        {R"({"intervals": [0, 4, 7]})", all},
        {R"({"intervals": [0, 0, 0]})", all},
        {R"({"intervals": [true, 2.5]})", two},
        {R"({"intervals": []})", none},
        {R"({"intervals": {"a": 0}})", none},
        {R"({})", none},
        {R"([0, 4, 7])", none},
    };
    for (Case const& c : cases) {
        CoreReply const reply = handleGetRelevantVoicings(request(c.request));
        EXPECT_EQ(reply.type, "relevant_voicings");
        EXPECT_EQ(reply.payload, (json{{"styles", c.styles}})) << c.request;
    }
    expectTypeError([] { handleGetRelevantVoicings(request(R"({"chord": 7})")); }, "type must be string, but is number");
    expectTypeError([] { handleGetRelevantVoicings(request(R"({"intervals": [0, "4"]})")); },
                    "type must be number, but is string");
}

TEST(CatalogueRequests, RangePresetsAreTheFixedWindows) {
    CoreReply const reply = handleGetRangePresets(json::object());
    EXPECT_EQ(reply.type, "range_presets");
    EXPECT_EQ(reply.payload, request(R"json({"presets": {
        "compact": {"min": 46, "max": 70, "center": 58, "name": "Compact (1 oct)"},
        "medium": {"min": 40, "max": 76, "center": 58, "name": "Medium (2 oct)"},
        "wide": {"min": 36, "max": 82, "center": 59, "name": "Wide (3 oct)"},
        "auto": {"min": 36, "max": 84, "center": 60, "name": "Auto"}}})json"));
}

TEST(CatalogueRequests, SupportedQualitiesAreEveryCanonicalQualityInByteOrder) {
    CoreReply const reply = handleGetSupportedQualities(json::object());
    EXPECT_EQ(reply.type, "supported_qualities");
    json const& qualities = reply.payload["qualities"];
    ASSERT_EQ(qualities.size(), 382u);
    for (std::size_t i = 1; i < qualities.size(); ++i) {
        EXPECT_LT(qualities[i - 1]["symbol"].get<std::string>(), qualities[i]["symbol"].get<std::string>());
    }
    for (json const& quality : qualities) {
        json const& intervals = quality["intervals"];
        ASSERT_FALSE(intervals.empty());
        EXPECT_EQ(intervals[0], 0) << quality;
        for (std::size_t i = 1; i < intervals.size(); ++i) EXPECT_LT(intervals[i - 1], intervals[i]) << quality;
    }
    EXPECT_EQ(qualities[0], request(R"({"symbol": "11", "intervals": [0, 4, 7, 10, 14, 17]})"));
}

TEST(CatalogueRequests, RhythmPatternsAreTheBuiltInObject) {
    CoreReply const reply = handleGetRhythmPatterns(json::object());
    EXPECT_EQ(reply.type, "rhythm_patterns");
    EXPECT_EQ(reply.payload, (json{{"patterns", rhythmPatternsJson()}}));
    EXPECT_EQ(reply.payload["patterns"].size(), 40u);
}

TEST(CatalogueRequests, EchoOnlyANonEmptyTextRequestId) {
    using Handler = CoreReply (*)(json const&);
    for (Handler handler : {&handleGetVoicingStyles, &handleGetRelevantVoicings, &handleGetRangePresets,
                            &handleGetSupportedQualities, &handleGetRhythmPatterns}) {
        EXPECT_EQ(handler(request(R"({"request_id": "abc 1"})")).payload["request_id"], "abc 1");
        EXPECT_FALSE(handler(request(R"({"request_id": 12})")).payload.contains("request_id"));
        EXPECT_FALSE(handler(request(R"({"request_id": ""})")).payload.contains("request_id"));
        EXPECT_FALSE(handler(request(R"("not an object")")).payload.contains("request_id"));
    }
}

}  // namespace
}  // namespace tonquill
