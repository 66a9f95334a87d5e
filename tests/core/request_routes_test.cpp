/*
 * Tests kRequestRoutes, the table of request types, and the two lookups over it. findRouteInfo
 * maps a type string to its row by exact, case-sensitive comparison of the whole text.
 * inferRequestTypeFromContent returns a present string type member as it stands, even when unknown
 * or empty. Otherwise it returns the first inferable row, in table order, whose content matcher
 * accepts the object, and an empty string when none does.
 */
#include "tonquill/core/request_routes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core_request_test_support.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

// Inferable rows are exactly those with a matchesContent function, and looking up each row's name
// returns that very row object.
TEST(RequestRoutes, TableRowsInOrderWithKindsAndInference) {
    struct Row {
        char const* name;
        RouteKind kind;
        bool inferable;
    };
    // Kind values are not row positions: get_suggestions is fifth but has kind 12, and no row has
    // kind 14 or 17.
    Row const expected[] = {
        {"generate_voicing", 0, true},        {"generate_progression", 1, true},
        {"generate_local_progression", 2, true}, {"parse_chord", 3, false},
        {"get_suggestions", 12, false},       {"get_diatonic_chords", 4, false},
        {"get_voicing_styles", 5, false},     {"get_relevant_voicings", 6, true},
        {"get_range_presets", 7, false},      {"get_rhythm_patterns", 8, false},
        {"get_supported_qualities", 9, false}, {"get_available_modifiers", 10, false},
        {"apply_modifiers", 11, false},       {"get_version", 13, false},
        {"read_clipboard", 15, false},        {"write_clipboard", 16, false},
        {"get_user_settings", 18, false},     {"set_user_setting", 19, false},
        {"rhythm_preset_request", 20, false}, {"gesture_preset_request", 21, false},
        {"render_performance", 22, false},    {"document_command", 23, false},
        {"ready", 24, false},
    };
    ASSERT_EQ(kRequestRoutes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        RouteInfo const& row = kRequestRoutes[i];
        EXPECT_STREQ(row.name, expected[i].name) << i;
        EXPECT_EQ(row.kind, expected[i].kind) << row.name;
        EXPECT_EQ(row.inferable, expected[i].inferable) << row.name;
        EXPECT_EQ(row.matchesContent != nullptr, expected[i].inferable) << row.name;
        EXPECT_EQ(findRouteInfo(row.name), &row) << row.name;
    }
}

TEST(FindRouteInfo, ExactCaseSensitiveWholeText) {
    struct Case {
        std::string type;
        bool found;
        RouteKind kind;
    };
    // Case, surrounding spaces, a prefix, an extension and an embedded NUL all miss, so the whole
    // text including its length must match; kind is only checked on a hit.
    Case const cases[] = {
        {"generate_voicing", true, 0},
        {"get_suggestions", true, 12},
        {"get_diatonic_chords", true, 4},
        {"ready", true, 24},
        {"Generate_voicing", false, 0},
        {"READY", false, 0},
        {" ready", false, 0},
        {"ready ", false, 0},
        {"", false, 0},
        {"read", false, 0},
        {"readyy", false, 0},
        {std::string("ready\0", 6), false, 0},
    };
    for (Case const& c : cases) {
        RouteInfo const* row = findRouteInfo(c.type);
        ASSERT_EQ(row != nullptr, c.found) << '"' << c.type << '"';
        if (row != nullptr) {
            EXPECT_EQ(row->kind, c.kind) << c.type;
        }
    }
}

// Content is only consulted when there is no type member.
TEST(InferRequestTypeFromContent, TypeMemberFirstThenRowsInTableOrder) {
    struct Case {
        char const* message;
        char const* type;
    };
    // generate_voicing matches chord and style even when they are null or a number.
    // generate_progression needs slots to be an array, and get_relevant_voicings needs intervals
    // to be an array. A lone chord, root with mode, or chord with modifiers match no row.
    Case const cases[] = {
        {R"({"type": "parse_chord"})", "parse_chord"},
        {R"({"type": "parse_chord", "chord": "C", "style": "closed"})", "parse_chord"},
        {R"({"type": "no_such_type"})", "no_such_type"},
        {R"({"type": "", "chord": "C", "style": "closed"})", ""},
        {R"({"chord": "C", "style": "closed", "slots": []})", "generate_voicing"},
        {R"({"chord": null, "style": 3})", "generate_voicing"},
        {R"({"slots": {}})", ""},
        {R"({"slots": []})", "generate_progression"},
        {R"({"genre": null, "length": "8"})", "generate_local_progression"},
        {R"({"intervals": [0, 4, 7]})", "get_relevant_voicings"},
        {R"({"intervals": 3})", ""},
        {R"({"chord": "C"})", ""},
        {R"({"root": "C", "mode": "major"})", ""},
        {R"({"chord": "C", "modifiers": []})", ""},
        {R"([{"chord": "C", "style": "closed"}])", ""},
        {R"("generate_voicing")", ""},
        {R"(null)", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(inferRequestTypeFromContent(request(c.message)), c.type) << c.message;
    }
}

// A present non-string type is read as a string, so the library's type_error escapes instead of
// falling back to inference.
TEST(InferRequestTypeFromContent, NonStringTypeIsTheLibraryTypeError) {
    expectTypeError([] { inferRequestTypeFromContent(request(R"({"type": 3, "chord": "C", "style": "x"})")); },
                    "type must be string, but is number");
    expectTypeError([] { inferRequestTypeFromContent(request(R"({"type": null})")); },
                    "type must be string, but is null");
}

}  // namespace
}  // namespace tonquill
