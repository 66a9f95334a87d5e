/*
 * Answers the key detection request. The tokens are parsed, and any error ends the request with a
 * "detect_key_error" reply. Each parsed chord is reduced to root, quality symbol and bass for
 * Key::detect, and the detected key's first scale note is named with flats or sharps. The
 * accidentals on the chords' written roots choose flats or sharps, and the request's display
 * spelling options decide only when those counts tie. Every reply carries the request id through
 * attachRequestId.
 */
#include "tonquill/core/key_detection_request.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "tonquill/core/progression_tokens.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

CoreReply detectKeyFailure(json payload, std::string const& requestId) {
    return CoreReply{"detect_key_error", attachRequestId(std::move(payload), requestId)};
}

// Failure with one message: "error" holds the text and "errors" is an empty array, while per-token
// failures go out with only "errors".
CoreReply detectKeyError(std::string const& message, std::string const& requestId) {
    return detectKeyFailure(json{{"error", message}, {"errors", json::array()}}, requestId);
}

}  // namespace

std::optional<bool> chordRootAccidentalPreference(std::vector<Chord> const& chords, Key const& key) {
    std::size_t flats = 0;
    std::size_t sharps = 0;
    std::size_t tonicFlats = 0;
    std::size_t tonicSharps = 0;
    for (auto const& chord : chords) {
        std::string const token = extractRootSpellingToken(chord.text);
        // A token under two characters, such as "C", has no accidental. Any second character other
        // than 'b' counts as a sharp.
        if (token.size() < 2) continue;
        bool const flat = token[1] == 'b';
        (flat ? flats : sharps) += 1;
        auto const pc = parsePitchClass(token);
        if (pc && *pc == key.tonic) (flat ? tonicFlats : tonicSharps) += 1;
    }
    // Roots on the tonic decide before all roots. With a tonic of pitch class Db, two "Db" chords
    // and one "C#" give flats, even if sharp roots outnumber flat ones elsewhere.
    if (tonicFlats != tonicSharps) return tonicFlats > tonicSharps;
    // A full tie, including a progression with no accidentals at all, gives none, and the caller
    // falls back to the options.
    if (flats == sharps) return std::nullopt;
    return flats > sharps;
}

CoreReply handleDetectKey(json const& request) {
    std::string const requestId = requestIdOf(request);
    // A non-object request, a missing "tokens" and a non-array "tokens" all get the same "Missing
    // tokens" reply.
    if (!request.is_object() || !request.contains("tokens") || !request["tokens"].is_array()) {
        return detectKeyError("Missing tokens", requestId);
    }
    ParsedProgressionTokens const parsed = parseProgressionTokens(request["tokens"]);
    // An error that stops the whole list comes first; otherwise the gathered token errors go out
    // together without an "error" member.
    if (!parsed.error.empty()) return detectKeyError(parsed.error, requestId);
    json errors = progressionTokenErrorsToJson(parsed);
    if (!errors.empty()) return detectKeyFailure(json{{"errors", std::move(errors)}}, requestId);
    // Tokens can parse cleanly yet hold no chord; Key::detect is then never reached.
    if (parsed.chords.empty()) return detectKeyError("Progression has no chords", requestId);

    std::vector<ChordLike> chordLikes;
    chordLikes.reserve(parsed.chords.size());
    for (auto const& chord : parsed.chords) chordLikes.push_back(ChordLike{chord.root, chord.quality.symbol, chord.bass});
    Key const key = Key::detect(chordLikes);

    std::string optionsError;
    // The options are read against the detected key, and a bad option ends the request with its
    // message.
    auto const options = parseDisplaySpellingOptions(request, key, "", optionsError);
    if (!options) return detectKeyError(optionsError, requestId);
    // The chords' own spelling wins; options->useFlats is used only when
    // chordRootAccidentalPreference gives none.
    bool const preferFlats = chordRootAccidentalPreference(parsed.chords, key).value_or(options->useFlats);

    // Scale note 1 is the tonic, named in the chosen spelling. minorScaleType is sent for major
    // keys too, as "natural" unless the key is melodic.
    json payload = {{"root", scaleNoteName(key, 1, preferFlats, options->simplifyAccidentals)},
                    {"mode", key.mode == Mode::Minor ? "minor" : "major"},
                    {"minorScaleType", key.minorScaleType == MinorScaleType::Melodic ? "melodic" : "natural"}};
    return CoreReply{"detect_key_result", attachRequestId(std::move(payload), requestId)};
}

}  // namespace tonquill
