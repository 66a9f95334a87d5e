#include "tonquill/core/parse_chord_request.hpp"

#include <optional>
#include <string>

#include "tonquill/core/request_members.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/quality_family.hpp"

namespace tonquill {

namespace {

CoreReply parseError(char const* message) { return CoreReply{"parse_error", {{"message", message}}}; }

// The root as written decides first; an unmarked root takes flats only for a diminished quality.
bool spellWithFlats(std::string const& rootToken, ChordQuality const& quality) {
    if (rootToken.find('b') != std::string::npos) return true;
    if (rootToken.find('#') != std::string::npos) return false;
    return quality.isDiminished();
}

}  // namespace

CoreReply handleParseRequest(nlohmann::json const& request) {
    if (!request.is_object() || !request.contains("chord")) return parseError("Missing chord");
    std::string const text = requestString(request, "chord");
    std::optional<Chord> const chord = Chord::parse(text);
    if (!chord) return parseError("Invalid chord");

    // The token comes from the text as sent: a leading blank leaves it empty.
    bool const flats = spellWithFlats(extractRootSpellingToken(text), chord->quality);
    nlohmann::json payload = {
        {"root", pitchClassName(chord->root, flats)},
        {"quality", chord->quality.symbol},
        {"symbol", chord->text},
        {"category", chordVariantFamily(chord->quality)},
    };
    if (chord->bass) payload["bass"] = pitchClassName(*chord->bass, flats);
    return CoreReply{"parse_result", std::move(payload)};
}

}  // namespace tonquill
