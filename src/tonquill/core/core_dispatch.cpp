#include "tonquill/core/core_dispatch.hpp"

#include "tonquill/core/catalogue_requests.hpp"
#include "tonquill/core/diatonic_chords_request.hpp"
#include "tonquill/core/modifier_requests.hpp"
#include "tonquill/core/parse_chord_request.hpp"
#include "tonquill/core/voicing_request.hpp"
#include "tonquill/generation/local/generation_request.hpp"
#include "tonquill/generation/suggestions/request.hpp"
#include "tonquill/voicing/progression/voicing.hpp"

namespace tonquill {

namespace {

// get_version and ready echo "request_id" as sent, whatever its JSON type.
nlohmann::json withEchoedRequestId(nlohmann::json payload, nlohmann::json const& request) {
    if (request.is_object()) {
        auto const id = request.find("request_id");
        if (id != request.end()) payload["request_id"] = *id;
    }
    return payload;
}

}  // namespace

std::optional<CoreReply> dispatchCoreRequest(RouteInfo const& route, nlohmann::json const& request,
                                             std::string const& version) {
    switch (route.kind) {
        case route_kind::kGenerateVoicing:
            return handleVoicingRequest(request);
        case route_kind::kGenerateProgression:
            return handleProgressionRequest(request);
        case route_kind::kGenerateLocalProgression:
            return handleGenerateLocalProgression(request);
        case route_kind::kParseChord:
            return handleParseRequest(request);
        case route_kind::kGetDiatonicChords:
            return handleGetDiatonicChords(request);
        case route_kind::kGetVoicingStyles:
            return handleGetVoicingStyles(request);
        case route_kind::kGetRelevantVoicings:
            return handleGetRelevantVoicings(request);
        case route_kind::kGetRangePresets:
            return handleGetRangePresets(request);
        case route_kind::kGetRhythmPatterns:
            return handleGetRhythmPatterns(request);
        case route_kind::kGetSupportedQualities:
            return handleGetSupportedQualities(request);
        case route_kind::kGetAvailableModifiers:
            return handleGetAvailableModifiers(request);
        case route_kind::kApplyModifiers:
            return handleApplyModifiers(request);
        case route_kind::kGetSuggestions:
            return handleGetSuggestions(request);
        case route_kind::kGetVersion:
            return CoreReply{"version", withEchoedRequestId({{"version", version}}, request)};
        case route_kind::kReady:
            return CoreReply{"ready_ack", withEchoedRequestId(nlohmann::json::object(), request)};
        default:
            return std::nullopt;
    }
}

}  // namespace tonquill
