// The route table of request types: one row per accepted type with its route kind, and the
// lookup and content inference the request flow (request_answer) runs before the dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tonquill {

// Selects the handler in dispatchCoreRequest; kinds 0-13 and 24 are core routes, the rest the bridge's.
using RouteKind = std::uint32_t;

namespace route_kind {
inline constexpr RouteKind kGenerateVoicing = 0;
inline constexpr RouteKind kGenerateProgression = 1;
inline constexpr RouteKind kGenerateLocalProgression = 2;
inline constexpr RouteKind kParseChord = 3;
inline constexpr RouteKind kGetDiatonicChords = 4;
inline constexpr RouteKind kGetVoicingStyles = 5;
inline constexpr RouteKind kGetRelevantVoicings = 6;
inline constexpr RouteKind kGetRangePresets = 7;
inline constexpr RouteKind kGetRhythmPatterns = 8;
inline constexpr RouteKind kGetSupportedQualities = 9;
inline constexpr RouteKind kGetAvailableModifiers = 10;
inline constexpr RouteKind kApplyModifiers = 11;
inline constexpr RouteKind kGetSuggestions = 12;
inline constexpr RouteKind kGetVersion = 13;
inline constexpr RouteKind kReadClipboard = 15;
inline constexpr RouteKind kWriteClipboard = 16;
inline constexpr RouteKind kGetUserSettings = 18;
inline constexpr RouteKind kSetUserSetting = 19;
inline constexpr RouteKind kRhythmPresetRequest = 20;
inline constexpr RouteKind kGesturePresetRequest = 21;
inline constexpr RouteKind kRenderPerformance = 22;
inline constexpr RouteKind kDocumentCommand = 23;
inline constexpr RouteKind kReady = 24;
}  // namespace route_kind

using RouteContentTest = bool (*)(nlohmann::json const& message);

struct RouteInfo {
    char const* name;                 // the request type, exactly as requests spell it
    RouteKind kind;
    bool inferable;                   // may be given to a message that has no "type"
    RouteContentTest matchesContent;  // consulted only when inferable; may be null
};

// Content tests of inference: top-level members of an object only; never throw.
bool hasChordAndStyle(nlohmann::json const& message) noexcept;
bool hasSlotsArray(nlohmann::json const& message) noexcept;
bool hasGenreAndLength(nlohmann::json const& message) noexcept;
bool hasIntervalsArray(nlohmann::json const& message) noexcept;

// Row order decides inference (first match wins); lookup by name does not depend on it.
inline constexpr auto kRequestRoutes = std::to_array<RouteInfo>({
    {"generate_voicing", route_kind::kGenerateVoicing, true, &hasChordAndStyle},
    {"generate_progression", route_kind::kGenerateProgression, true, &hasSlotsArray},
    {"generate_local_progression", route_kind::kGenerateLocalProgression, true, &hasGenreAndLength},
    {"parse_chord", route_kind::kParseChord, false, nullptr},
    {"get_suggestions", route_kind::kGetSuggestions, false, nullptr},
    {"get_diatonic_chords", route_kind::kGetDiatonicChords, false, nullptr},
    {"get_voicing_styles", route_kind::kGetVoicingStyles, false, nullptr},
    {"get_relevant_voicings", route_kind::kGetRelevantVoicings, true, &hasIntervalsArray},
    {"get_range_presets", route_kind::kGetRangePresets, false, nullptr},
    {"get_rhythm_patterns", route_kind::kGetRhythmPatterns, false, nullptr},
    {"get_supported_qualities", route_kind::kGetSupportedQualities, false, nullptr},
    {"get_available_modifiers", route_kind::kGetAvailableModifiers, false, nullptr},
    {"apply_modifiers", route_kind::kApplyModifiers, false, nullptr},
    {"get_version", route_kind::kGetVersion, false, nullptr},
    {"read_clipboard", route_kind::kReadClipboard, false, nullptr},
    {"write_clipboard", route_kind::kWriteClipboard, false, nullptr},
    {"get_user_settings", route_kind::kGetUserSettings, false, nullptr},
    {"set_user_setting", route_kind::kSetUserSetting, false, nullptr},
    {"rhythm_preset_request", route_kind::kRhythmPresetRequest, false, nullptr},
    {"gesture_preset_request", route_kind::kGesturePresetRequest, false, nullptr},
    {"render_performance", route_kind::kRenderPerformance, false, nullptr},
    {"document_command", route_kind::kDocumentCommand, false, nullptr},
    {"ready", route_kind::kReady, false, nullptr},
});

// The row named exactly `type` (case-sensitive, no trimming), or null. Allocates nothing.
//
//   findRouteInfo("parse_chord")->kind == route_kind::kParseChord;  findRouteInfo("Parse_chord") == nullptr
RouteInfo const* findRouteInfo(std::string const& type) noexcept;

// The type a message carries or implies: its "type" member as text when it has one (the library's
// type error when that is not a string), else the first inferable row whose test accepts it, else "".
//
//   inferRequestTypeFromContent({{"chord", "C"}, {"style", "closed"}}) == "generate_voicing"
std::string inferRequestTypeFromContent(nlohmann::json const& message);

}  // namespace tonquill
