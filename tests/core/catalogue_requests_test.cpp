/*
 * Tests the five catalogue request handlers, each taking a request JSON and returning a CoreReply
 * whose type names the reply and whose payload holds a fixed list: voicing styles, styles relevant
 * to a chord, range presets, supported chord qualities and rhythm patterns. Most expected payloads
 * are built from the library's own functions (voicingStyleOrder, relevantVoicingStyles,
 * rhythmPatternsJson), so the tests pin the reply's shape and which inputs choose the list rather
 * than the rows of each table. A last test checks that every handler echoes request_id only when
 * it is a non-empty string.
 */
#include "tonquill/core/catalogue_requests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_request_test_support.hpp"
#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

// The style ids the voicing table offers for a chord of `count` intervals (the table's own
// tests hold it to its rows).
json relevantIds(std::size_t count) {
    json ids = json::array();
    // Every interval is 0, so this helper varies only the count; the cases below rely on that,
    // since {0, 4, 7} and {0, 0, 0} both expect relevantIds(3).
    for (VoicingStyle const style : relevantVoicingStyles(std::vector<int>(count, 0))) ids.push_back(voicingStyleId(style));
    return ids;
}

TEST(CatalogueRequests, VoicingStylesListTheOfferedStylesInOrder) {
    json styles = json::array();
    // voicingStyleOrder fixes both which styles are listed and their order, each as an id, name
    // and description object.
    for (VoicingStyle const style : voicingStyleOrder()) {
        styles.push_back({{"id", voicingStyleId(style)},
                          {"name", voicingStyleName(style)},
                          {"description", voicingStyleDescription(style)}});
    }
    // An empty object has no request_id, so the payload must be exactly the styles member.
    CoreReply const reply = handleGetVoicingStyles(json::object());
    EXPECT_EQ(reply.type, "voicing_styles");
    EXPECT_EQ(reply.payload, (json{{"styles", styles}}));
}

TEST(CatalogueRequests, RelevantVoicingsCountTheChordOrIntervals) {
    struct Case {
        char const* request;
        std::size_t intervals;  // the count the styles are chosen by
    };
    // Traced counts: Cmaj7 has four chord tones and C5 two; array entries are counted whatever
    // they hold, so [true, 2.5] gives 2; a non-array "intervals", a missing member or a request
    // that is not an object gives 0.
    Case const cases[] = {
        {R"({"chord": "Cmaj7"})", 4},
        {R"({"chord": "C5"})", 2},
        // A chord that does not parse counts as no intervals, whatever "intervals" holds.
        {R"({"chord": "Hmaj7", "intervals": [0, 4, 7]})", 0},
        {R"({"intervals": [0, 7]})", 2},
        {R"({"intervals": [0, 4, 7]})", 3},
        {R"({"intervals": [0, 0, 0]})", 3},
        {R"({"intervals": [true, 2.5]})", 2},
        {R"({"intervals": []})", 0},
        {R"({"intervals": {"a": 0}})", 0},
        {R"({})", 0},
        {R"([0, 4, 7])", 0},
    };
    // Without distinct lists for 0, 2 and 3 intervals the cases could not tell those counts apart.
    ASSERT_NE(relevantIds(0), relevantIds(2));
    ASSERT_NE(relevantIds(2), relevantIds(3));
    for (Case const& c : cases) {
        CoreReply const reply = handleGetRelevantVoicings(request(c.request));
        EXPECT_EQ(reply.type, "relevant_voicings");
        EXPECT_EQ(reply.payload, (json{{"styles", relevantIds(c.intervals)}})) << c.request;
    }
    // Wrong member types are not turned into an error reply; the JSON library's type_error leaves
    // the handler.
    expectTypeError([] { handleGetRelevantVoicings(request(R"({"chord": 7})")); }, "type must be string, but is number");
    expectTypeError([] { handleGetRelevantVoicings(request(R"({"intervals": [0, "4"]})")); },
                    "type must be number, but is string");
}

TEST(CatalogueRequests, RangePresetsAreTheFixedWindows) {
    CoreReply const reply = handleGetRangePresets(json::object());
    EXPECT_EQ(reply.type, "range_presets");
    // Each center is the midpoint of its window: (46 + 70) / 2 = 58, (40 + 76) / 2 = 58, (36 + 82)
    // / 2 = 59, (36 + 84) / 2 = 60.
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
    // The strict less-than below means symbols are unique and sorted as std::string compares them,
    // byte by byte, which is why the digit-led "11" comes first.
    ASSERT_EQ(qualities.size(), 382u);
    for (std::size_t i = 1; i < qualities.size(); ++i) {
        EXPECT_LT(qualities[i - 1]["symbol"].get<std::string>(), qualities[i]["symbol"].get<std::string>());
    }
    for (json const& quality : qualities) {
        json const& intervals = quality["intervals"];
        ASSERT_FALSE(intervals.empty());
        EXPECT_EQ(intervals[0], 0) << quality;
        // Each quality's intervals start at 0 and rise strictly, so none repeats a pitch.
        for (std::size_t i = 1; i < intervals.size(); ++i) EXPECT_LT(intervals[i - 1], intervals[i]) << quality;
    }
    EXPECT_EQ(qualities[0], request(R"({"symbol": "11", "intervals": [0, 4, 7, 10, 14, 17]})"));
}

TEST(CatalogueRequests, RhythmPatternsAreTheBuiltInObject) {
    CoreReply const reply = handleGetRhythmPatterns(json::object());
    EXPECT_EQ(reply.type, "rhythm_patterns");
    EXPECT_EQ(reply.payload, (json{{"patterns", rhythmPatternsJson()}}));
    // Checks the count too, so an empty rhythmPatternsJson would not pass the equality above
    // unnoticed.
    EXPECT_EQ(reply.payload["patterns"].size(), 40u);
}

TEST(CatalogueRequests, EchoOnlyANonEmptyTextRequestId) {
    using Handler = CoreReply (*)(json const&);
    for (Handler handler : {&handleGetVoicingStyles, &handleGetRelevantVoicings, &handleGetRangePresets,
                            &handleGetSupportedQualities, &handleGetRhythmPatterns}) {
        // Only a non-empty string is echoed; a number, an empty string or a request that is not an
        // object leaves request_id out.
        EXPECT_EQ(handler(request(R"({"request_id": "abc 1"})")).payload["request_id"], "abc 1");
        EXPECT_FALSE(handler(request(R"({"request_id": 12})")).payload.contains("request_id"));
        EXPECT_FALSE(handler(request(R"({"request_id": ""})")).payload.contains("request_id"));
        EXPECT_FALSE(handler(request(R"("not an object")")).payload.contains("request_id"));
    }
}

}  // namespace
}  // namespace tonquill
