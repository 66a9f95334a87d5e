/*
 * Answers a progression-parsing request. It checks "tokens" and "key", builds a Key, parses the
 * tokens, checks the display spelling options and turns each parsed item into a JSON item.
 * Parse-time token errors and per-item analysis failures are merged into one errors array, and any
 * entry in it makes the reply "parse_error" while still carrying the items. Failures before items
 * exist use either the form with an empty items array (parseErrorPayload) or the form with no
 * items at all (errorsOnlyReply). Every reply has the request id attached.
 */
#include "tonquill/core/progression_parse_request.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

#include "tonquill/core/progression_chord_analysis.hpp"
#include "tonquill/core/progression_key_fields.hpp"
#include "tonquill/document/echoed_input.hpp"
#include "tonquill/document/request_id.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/voicing/request_options.hpp"

namespace tonquill {

namespace {

using nlohmann::json;

CoreReply parseError(json payload) { return CoreReply{"parse_error", std::move(payload)}; }

// The forms without "items": the key or the spelling options were refused.
CoreReply errorsOnlyReply(std::string const& message, std::string const& requestId) {
    return parseError(attachRequestId(json{{"error", message}, {"errors", json::array()}}, requestId));
}

json chordItemToJson(ProgressionTokenItem const& item, Key const& key, std::string const& keyRootToken,
                     bool includeIntervals) {
    // parseProgressionTokens gives every Chord item a chord, repeats included, so this throw is
    // only a guard; progressionItemsToJson catches it like any analysis failure.
    if (!item.chord) throw std::runtime_error("Structured progression item missing chord data");
    return json{{"type", "chord"},
                {"source", "chord"},
                {"chord", chordAnalysisToJson(*item.chord, key, keyRootToken, includeIntervals)}};
}

}  // namespace

json parseErrorPayload(std::string const& message, std::string const& requestId) {
    return attachRequestId(json{{"error", message}, {"errors", json::array()}, {"items", json::array()}},
                           requestId);
}

json progressionItemsToJson(ParsedProgressionTokens const& parsed, Key const& key, std::string const& keyRootToken,
                            bool includeIntervals) {
    json items = json::array();
    for (auto const& item : parsed.items) {
        switch (item.kind) {
            case ProgressionTokenKind::Rest:
                items.push_back(json{{"type", "rest"}});
                break;
            case ProgressionTokenKind::Error:
                items.push_back(json{
                    {"type", "error"}, {"index", item.index}, {"token", item.token}, {"message", item.message}});
                break;
            // A failing analysis (a missing letter, or a Roman numeral that cannot be derived)
            // does not fail the request: that chord alone becomes an error item with code
            // "display_spelling_failed".
            case ProgressionTokenKind::Chord:
                try {
                    items.push_back(chordItemToJson(item, key, keyRootToken, includeIntervals));
                } catch (std::exception const& failure) {
                    items.push_back(json{{"type", "error"},
                                         {"index", item.index},
                                         {"token", item.token},
                                         {"code", "display_spelling_failed"},
                                         {"message", failure.what()}});
                }
                break;
        }
    }
    return items;
}

void appendItemFailures(json const& items, json& errors) {
    // Only error items that have a "code" are copied; the parse's own Error items have none and
    // are already listed by progressionTokenErrorsToJson, so they are not listed twice.
    if (!items.is_array()) return;
    for (auto const& item : items) {
        if (!item.is_object() || !item.contains("code")) continue;
        auto const type = item.find("type");
        if (type == item.end() || *type != "error") continue;
        errors.push_back(json{{"index", item.value("index", json(0))},
                              {"token", item.value("token", json(""))},
                              {"message", item.value("message", json("Parse item failed"))},
                              {"code", item["code"]}});
    }
}

CoreReply handleParseProgressionRequest(json const& request) {
    bool const includeIntervals = request.value("include_intervals", true);
    std::string const requestId = requestIdOf(request);
    auto const tokens = request.find("tokens");
    // A missing or non-array "tokens" and a non-object "key" use the form with an empty items
    // array, while the key's later refusals use the form without items.
    if (tokens == request.end() || !tokens->is_array()) return parseError(parseErrorPayload("Missing tokens", requestId));
    auto const keyIt = request.find("key");
    if (keyIt == request.end() || !keyIt->is_object()) return parseError(parseErrorPayload("Invalid key", requestId));
    json const& keyObject = *keyIt;
    // An empty key object is refused before "root" is read, so {} reports "Missing key" rather
    // than an invalid root.
    if (keyObject.empty()) return errorsOnlyReply("Missing key", requestId);

    std::string const rootText = keyObject.value("root", std::string());
    auto const tonic = parsePitchClass(rootText);
    if (!tonic) return errorsOnlyReply("Invalid key root: " + echoedInput(rootText), requestId);
    // Any mode other than exactly "minor", including none, gives a major key; "minorScaleType" is
    // read, and so type-checked, only for minor keys.
    bool const minor = keyObject.value("mode", std::string("major")) == "minor";
    bool const melodic = minor && isMelodicMinorRequested(keyObject);
    Key const key{*tonic, minor ? Mode::Minor : Mode::Major,
                  melodic ? MinorScaleType::Melodic : MinorScaleType::Natural};

    // Tokens are parsed before the spelling options are checked, so a stopping token error is
    // reported even when the options would also be refused.
    ParsedProgressionTokens const parsed = parseProgressionTokens(*tokens);
    if (!parsed.error.empty()) return parseError(parseErrorPayload(parsed.error, requestId));

    std::string optionsError;
    if (!parseDisplaySpellingOptions(request, key, rootText, optionsError)) {
        return errorsOnlyReply(optionsError, requestId);
    }
    std::string const keyRootToken = extractRootSpellingToken(rootText);
    json items = progressionItemsToJson(parsed, key, keyRootToken, includeIntervals);
    // Parse-time errors come first, then analysis failures, each group in token order.
    json errors = progressionTokenErrorsToJson(parsed);
    appendItemFailures(items, errors);
    // An error from either source makes the whole reply "parse_error", but the items are still
    // sent next to the errors.
    if (!errors.empty()) {
        return parseError(attachRequestId(json{{"errors", std::move(errors)}, {"items", std::move(items)}}, requestId));
    }
    return CoreReply{"parse_progression_result", attachRequestId(json{{"items", std::move(items)}}, requestId)};
}

}  // namespace tonquill
