// How each route of the route table is answered: the core handler (or none: the host object's own),
// and the host object's message named after it. Read by dispatchCoreRequest and the host object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tonquill/core/catalogue_requests.hpp"
#include "tonquill/core/diatonic_chords_request.hpp"
#include "tonquill/core/modifier_requests.hpp"
#include "tonquill/core/parse_chord_request.hpp"
#include "tonquill/core/request_routes.hpp"
#include "tonquill/core/voicing_request.hpp"
#include "tonquill/document/core_reply.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "tonquill/generation/suggestions/request.hpp"
#include "tonquill/voicing/progression/voicing.hpp"

namespace tonquill {

// A core handler: the request payload and the engine's version text in, the reply out.
using CoreRouteHandler = CoreReply (*)(nlohmann::json const& request, std::string const& version);

// What the host object's message named after a route does when it arrives without an argument.
enum class MissingArgument : std::uint8_t {
    noMessage,    // the route has no named message: "fromJweb", bare JSON or chunks only
    ignore,       // nothing happens
    emptyText,    // the request is read from the empty text (an empty object)
    emptyObject,  // the request is read from "{}"
};

// Which of the host object's intakes a named message feeds.
enum class MessageIntake : std::uint8_t {
    page,    // the page's intake
    bridge,  // the bridge-side router, which sends the types it does not own on to the page's intake
};

struct RouteAnswer {
    RouteKind kind;
    CoreRouteHandler handler;  // null: the host object answers the route itself
    MissingArgument missingArgument;
    MessageIntake intake;
};

// "version" {"version": the version text} with the request's "request_id" copied in as sent.
CoreReply answerGetVersion(nlohmann::json const& request, std::string const& version);
// "ready_ack" {} with the request's "request_id" copied in as sent.
CoreReply answerReady(nlohmann::json const& request, std::string const& version);

namespace detail {
template <CoreReply (*Handle)(nlohmann::json const&)>
CoreReply answerWithoutVersion(nlohmann::json const& request, std::string const& /*version*/) {
    return Handle(request);
}
}  // namespace detail

// One row per route of kRequestRoutes, each kind once. The host object registers the named
// messages in this row order (its own bridge messages join after the rows they name).
inline constexpr auto kRouteAnswers = std::to_array<RouteAnswer>({
    {route_kind::kGenerateProgression, &detail::answerWithoutVersion<&handleProgressionRequest>,
     MissingArgument::ignore, MessageIntake::page},
    {route_kind::kGenerateLocalProgression, &detail::answerWithoutVersion<&handleGenerateLocalProgression>,
     MissingArgument::ignore, MessageIntake::page},
    {route_kind::kGenerateVoicing, &detail::answerWithoutVersion<&handleVoicingRequest>, MissingArgument::ignore,
     MessageIntake::page},
    {route_kind::kParseChord, &detail::answerWithoutVersion<&handleParseRequest>, MissingArgument::ignore,
     MessageIntake::page},
    {route_kind::kGetSupportedQualities, &detail::answerWithoutVersion<&handleGetSupportedQualities>,
     MissingArgument::emptyText, MessageIntake::page},
    {route_kind::kGetDiatonicChords, &detail::answerWithoutVersion<&handleGetDiatonicChords>,
     MissingArgument::ignore, MessageIntake::page},
    {route_kind::kGetVoicingStyles, &detail::answerWithoutVersion<&handleGetVoicingStyles>,
     MissingArgument::emptyText, MessageIntake::page},
    {route_kind::kGetRelevantVoicings, &detail::answerWithoutVersion<&handleGetRelevantVoicings>,
     MissingArgument::emptyText, MessageIntake::page},
    {route_kind::kGetRangePresets, &detail::answerWithoutVersion<&handleGetRangePresets>,
     MissingArgument::emptyText, MessageIntake::page},
    {route_kind::kGetRhythmPatterns, &detail::answerWithoutVersion<&handleGetRhythmPatterns>,
     MissingArgument::emptyText, MessageIntake::page},
    {route_kind::kGetAvailableModifiers, &detail::answerWithoutVersion<&handleGetAvailableModifiers>,
     MissingArgument::ignore, MessageIntake::page},
    {route_kind::kApplyModifiers, &detail::answerWithoutVersion<&handleApplyModifiers>, MissingArgument::ignore,
     MessageIntake::page},
    {route_kind::kGetSuggestions, &detail::answerWithoutVersion<&handleGetSuggestions>, MissingArgument::ignore,
     MessageIntake::page},
    {route_kind::kGetVersion, &answerGetVersion, MissingArgument::emptyText, MessageIntake::page},
    {route_kind::kGetUserSettings, nullptr, MissingArgument::emptyObject, MessageIntake::page},
    {route_kind::kSetUserSetting, nullptr, MissingArgument::emptyObject, MessageIntake::page},
    {route_kind::kRhythmPresetRequest, nullptr, MissingArgument::emptyObject, MessageIntake::page},
    {route_kind::kGesturePresetRequest, nullptr, MissingArgument::emptyObject, MessageIntake::page},
    {route_kind::kRenderPerformance, nullptr, MissingArgument::emptyObject, MessageIntake::bridge},
    {route_kind::kDocumentCommand, nullptr, MissingArgument::emptyObject, MessageIntake::bridge},
    {route_kind::kReadClipboard, nullptr, MissingArgument::noMessage, MessageIntake::page},
    {route_kind::kWriteClipboard, nullptr, MissingArgument::noMessage, MessageIntake::page},
    {route_kind::kReady, &answerReady, MissingArgument::noMessage, MessageIntake::page},
});

namespace detail {

constexpr std::size_t kNoRouteAnswer = kRouteAnswers.size();

constexpr RouteKind largestRouteKind() {
    RouteKind largest = 0;
    for (RouteInfo const& route : kRequestRoutes) largest = route.kind > largest ? route.kind : largest;
    return largest;
}

constexpr std::size_t countRouteAnswersOfKind(RouteKind kind) {
    std::size_t count = 0;
    for (RouteAnswer const& answer : kRouteAnswers) count += answer.kind == kind ? 1 : 0;
    return count;
}

constexpr std::size_t countRoutesOfKind(RouteKind kind) {
    std::size_t count = 0;
    for (RouteInfo const& route : kRequestRoutes) count += route.kind == kind ? 1 : 0;
    return count;
}

// Every route has exactly one answer row and every answer row a route: a new route fails to
// build until it has its row here.
constexpr bool routeAnswersMatchRoutes() {
    if (kRouteAnswers.size() != kRequestRoutes.size()) return false;
    for (RouteInfo const& route : kRequestRoutes) {
        if (countRoutesOfKind(route.kind) != 1 || countRouteAnswersOfKind(route.kind) != 1) return false;
    }
    for (RouteAnswer const& answer : kRouteAnswers) {
        if (countRoutesOfKind(answer.kind) != 1) return false;
    }
    return true;
}
static_assert(routeAnswersMatchRoutes(), "kRouteAnswers needs one row per kind of kRequestRoutes");

// Row index of each kind, for a lookup without a search.
inline constexpr auto kRouteAnswerIndexByKind = [] {
    std::array<std::size_t, largestRouteKind() + 1> index{};
    for (std::size_t& slot : index) slot = kNoRouteAnswer;
    for (std::size_t i = 0; i < kRouteAnswers.size(); ++i) index[kRouteAnswers[i].kind] = i;
    return index;
}();

}  // namespace detail

// The answer row of a route kind, or null for a kind no route has.
constexpr RouteAnswer const* findRouteAnswer(RouteKind kind) noexcept {
    if (kind >= detail::kRouteAnswerIndexByKind.size()) return nullptr;
    std::size_t const i = detail::kRouteAnswerIndexByKind[kind];
    return i == detail::kNoRouteAnswer ? nullptr : &kRouteAnswers[i];
}

// The name of the route of a kind, or null.
constexpr char const* routeNameOfKind(RouteKind kind) noexcept {
    for (RouteInfo const& route : kRequestRoutes) {
        if (route.kind == kind) return route.name;
    }
    return nullptr;
}

static_assert(findRouteAnswer(14) == nullptr && findRouteAnswer(4000000000u) == nullptr);

}  // namespace tonquill
