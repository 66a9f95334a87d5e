/*
 * Answers the read-only catalogue requests. Each handler builds one JSON value from a theory,
 * voicing or rhythm table and passes it to catalogueReply. That function nests the value under a
 * single member, adds the request's ID and tags the reply type. Only handleGetRelevantVoicings
 * reads the request beyond its ID, and it does so through relevanceIntervals.
 */
#include "tonquill/core/catalogue_requests.hpp"

#include <optional>
#include <string>
#include <vector>

#include "tonquill/core/request_members.hpp"
#include "tonquill/document/json_read.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/document/rhythm_pattern.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/voicing/range_fitting.hpp"
#include "tonquill/voicing/request_options.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill {

namespace {

// One range preset: the key it is listed under in the reply, its window, and the display name sent
// as "name".
struct NamedRangePreset {
    char const* key;
    RangePreset window;
    char const* name;
};

// Presets become members of a JSON object indexed by key. The table's order therefore does not fix
// the reply's order, and a repeated key would keep the later row.
constexpr NamedRangePreset kRangePresets[] = {
    {"compact", {46, 70, 58}, "Compact (1 oct)"},
    {"medium", {40, 76, 58}, "Medium (2 oct)"},
    {"wide", {36, 82, 59}, "Wide (3 oct)"},
    {"auto", {36, 84, 60}, "Auto"},
};

// The value is moved into a fresh object under member. The ID that requestIdOf reads from the
// request is then attached by attachRequestId.
CoreReply catalogueReply(char const* type, char const* member, nlohmann::json value,
                         nlohmann::json const& request) {
    nlohmann::json payload = nlohmann::json::object();
    payload[member] = std::move(value);
    return CoreReply{type, attachRequestId(std::move(payload), requestIdOf(request))};
}

// No intervals result from a non-object request, an unparsable chord, or an "intervals" member
// that is missing or not an array. "chord" wins whenever it is present, even next to "intervals".
// Otherwise each element is read with readJsonInt32, so [0, 4, 7] gives {0, 4, 7}.
std::vector<int> relevanceIntervals(nlohmann::json const& request) {
    if (!request.is_object()) return {};
    if (request.contains("chord")) {
        std::optional<Chord> const chord = Chord::parse(requestString(request, "chord"));
        return chord ? chord->quality.intervals : std::vector<int>{};
    }
    auto const intervals = request.find("intervals");
    if (intervals == request.end() || !intervals->is_array()) return {};
    std::vector<int> out;
    out.reserve(intervals->size());
    for (nlohmann::json const& element : *intervals) out.push_back(readJsonInt32(element));
    return out;
}

}  // namespace

CoreReply handleGetVoicingStyles(nlohmann::json const& request) {
    nlohmann::json styles = nlohmann::json::array();
    // Reply order follows voicingStyleOrder, and each entry carries the style's id, name and
    // description.
    for (VoicingStyle const style : voicingStyleOrder()) {
        styles.push_back({{"id", voicingStyleId(style)},
                          {"name", voicingStyleName(style)},
                          {"description", voicingStyleDescription(style)}});
    }
    return catalogueReply("voicing_styles", "styles", std::move(styles), request);
}

CoreReply handleGetRelevantVoicings(nlohmann::json const& request) {
    nlohmann::json styles = nlohmann::json::array();
    // The filtering happens in relevantVoicingStyles. An empty interval list is passed to it
    // unchanged, and only the ids are sent back.
    for (VoicingStyle const style : relevantVoicingStyles(relevanceIntervals(request))) {
        styles.push_back(voicingStyleId(style));
    }
    return catalogueReply("relevant_voicings", "styles", std::move(styles), request);
}

CoreReply handleGetRangePresets(nlohmann::json const& request) {
    nlohmann::json presets = nlohmann::json::object();
    for (NamedRangePreset const& preset : kRangePresets) {
        presets[preset.key] = {{"min", preset.window.min},
                               {"max", preset.window.max},
                               {"center", preset.window.center},
                               {"name", preset.name}};
    }
    return catalogueReply("range_presets", "presets", std::move(presets), request);
}

CoreReply handleGetSupportedQualities(nlohmann::json const& request) {
    // The list is taken by value once. Each quality's interval vector converts directly to a JSON
    // array.
    std::vector<ChordQuality> const qualities = allChordQualities();
    nlohmann::json list = nlohmann::json::array();
    for (ChordQuality const& quality : qualities) {
        list.push_back({{"symbol", quality.symbol}, {"intervals", quality.intervals}});
    }
    return catalogueReply("supported_qualities", "qualities", std::move(list), request);
}

CoreReply handleGetRhythmPatterns(nlohmann::json const& request) {
    // The object returned by rhythmPatternsJson goes out unchanged under "patterns".
    return catalogueReply("rhythm_patterns", "patterns", rhythmPatternsJson(), request);
}

}  // namespace tonquill
