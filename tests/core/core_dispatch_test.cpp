/*
 * Tests dispatchCoreRequest, which takes a route row found by request type through findRouteInfo,
 * the request payload and a version text, and returns an optional CoreReply. Routes whose
 * kRouteAnswers row has no handler, and kinds no row has, give an empty optional; every other
 * route gives a reply. get_version and ready are checked member by member for copying request_id
 * unchanged, the other core routes only for reaching a handler by their reply type, and a walk
 * over kRouteAnswers makes sure every route with a handler has a case. Handler type errors pass
 * through the dispatcher.
 */
#include "tonquill/core/core_dispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

#include "core_request_test_support.hpp"
#include "tonquill/core/route_answers.hpp"

namespace tonquill {
namespace {

using nlohmann::json;
using testing::expectTypeError;
using testing::request;

std::optional<CoreReply> dispatch(char const* type, json const& payload) {
    RouteInfo const* route = findRouteInfo(type);
    // A missing route is recorded as a failure here; kCoreVersionText is the text the version
    // cases below expect to see.
    EXPECT_NE(route, nullptr) << type;
    return dispatchCoreRequest(*route, payload, kCoreVersionText);
}

TEST(DispatchCoreRequest, VersionAndReadyCopyTheRequestIdUnchanged) {
    struct Case {
        char const* type;
        char const* request;
        char const* replyType;
        char const* payload;
    };
    // Unlike the catalogue handlers, these copy request_id of any type, including a number, an
    // empty string, an object or null; a request that is not an object gives no request_id, and
    // ready drops every other member such as "x".
    Case const cases[] = {
        {"get_version", R"({"request_id": 7})", "version", R"({"request_id": 7, "version": "1.3.1"})"},
        {"get_version", R"({"request_id": ""})", "version", R"({"request_id": "", "version": "1.3.1"})"},
        {"get_version", R"({"request_id": {"a": [1]}})", "version", R"({"request_id": {"a": [1]}, "version": "1.3.1"})"},
        {"get_version", R"({})", "version", R"({"version": "1.3.1"})"},
        {"get_version", R"([1, 2])", "version", R"({"version": "1.3.1"})"},
        {"ready", R"("text")", "ready_ack", R"({})"},
        {"ready", R"({"request_id": null})", "ready_ack", R"({"request_id": null})"},
        {"ready", R"({"request_id": "r1", "x": 1})", "ready_ack", R"({"request_id": "r1"})"},
    };
    for (Case const& c : cases) {
        std::optional<CoreReply> const reply = dispatch(c.type, request(c.request));
        ASSERT_TRUE(reply) << c.request;
        EXPECT_EQ(reply->type, c.replyType);
        EXPECT_EQ(reply->payload, request(c.payload)) << c.request;
    }
}

TEST(DispatchCoreRequest, VersionTextComesFromTheCaller) {
    // The version text is the caller's third argument, not a value fixed inside the dispatcher.
    std::optional<CoreReply> const reply = dispatchCoreRequest(*findRouteInfo("get_version"), json::object(), "9.9");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload, request(R"({"version": "9.9"})"));
}

TEST(DispatchCoreRequest, HostRoutesAndUnknownKindsGiveNoReply) {
    std::size_t hostRoutes = 0;
    for (RouteAnswer const& answer : kRouteAnswers) {
        // Rows without a core handler are left to the host, so both an object request and a null
        // JSON value must give no reply.
        if (answer.handler != nullptr) continue;
        ++hostRoutes;
        char const* const type = routeNameOfKind(answer.kind);
        ASSERT_NE(type, nullptr) << answer.kind;
        EXPECT_FALSE(dispatch(type, request(R"({"request_id": "r", "chord": "C"})"))) << type;
        EXPECT_FALSE(dispatch(type, json())) << type;
    }
    // Guards against the loop passing vacuously if every row gained a handler.
    EXPECT_GT(hostRoutes, 0u);

    // Kinds past the table's largest, which no row has; the gaps between kinds may be taken later.
    RouteKind largest = 0;
    for (RouteInfo const& route : kRequestRoutes) largest = std::max(largest, route.kind);
    // largest + 1 and largest + 1000 lie past every row, and the type's maximum checks the far end
    // of its range.
    for (RouteKind const kind : {largest + 1, largest + 1000, std::numeric_limits<RouteKind>::max()}) {
        RouteInfo const row{"invented", kind, false, nullptr};
        EXPECT_FALSE(dispatchCoreRequest(row, json::object(), kCoreVersionText)) << kind;
    }
}

TEST(DispatchCoreRequest, EachCoreKindReachesItsHandler) {
    struct Case {
        char const* type;
        char const* request;
        char const* replyType;
    };
    // Each case checks only the reply type; generate_local_progression with only a genre still
    // reaches its handler even though the reply it gives is an error type.
    Case const cases[] = {
        {"generate_voicing", R"({"chord": "C", "style": "closed"})", "voicing_result"},
        {"generate_progression", R"({"key": {"root": "C"}, "slots": [{"chord": "C", "style": "closed"}]})", "progression_voicings"},
        {"generate_local_progression", R"({"genre": "Rock"})", "local_progression_error"},
        {"parse_chord", R"({"chord": "C"})", "parse_result"},
        {"get_diatonic_chords", R"({"root": "C", "mode": "major"})", "diatonic_chords"},
        {"get_voicing_styles", R"({})", "voicing_styles"},
        {"get_relevant_voicings", R"({})", "relevant_voicings"},
        {"get_range_presets", R"({})", "range_presets"},
        {"get_rhythm_patterns", R"({})", "rhythm_patterns"},
        {"get_supported_qualities", R"({})", "supported_qualities"},
        {"get_available_modifiers", R"({"chord": "C"})", "available_modifiers"},
        {"apply_modifiers", R"({"chord": "C"})", "modified_chord"},
        {"get_suggestions", R"({"root": "C"})", "suggestions_result"},
    };
    for (Case const& c : cases) {
        std::optional<CoreReply> const reply = dispatch(c.type, request(c.request));
        ASSERT_TRUE(reply) << c.type;
        EXPECT_EQ(reply->type, c.replyType) << c.type;
    }
    // Every route with a core handler is reached here or, for the two that echo the request id, above.
    for (RouteAnswer const& answer : kRouteAnswers) {
        if (answer.handler == nullptr) continue;
        std::string const type = routeNameOfKind(answer.kind);
        bool const reached = type == "get_version" || type == "ready" ||
                             std::any_of(std::begin(cases), std::end(cases), [&](Case const& c) { return c.type == type; });
        EXPECT_TRUE(reached) << type << " has a core handler but no case here";
    }
}

TEST(DispatchCoreRequest, HandlerTypeErrorsLeaveTheDispatcher) {
    // A string octave makes the handler throw, and dispatchCoreRequest lets the type_error out
    // rather than turning it into a reply.
    expectTypeError([] { dispatch("generate_voicing", request(R"({"chord": "C", "style": "closed", "octave": "4"})")); },
                    "type must be number, but is string");
}

}  // namespace
}  // namespace tonquill
