/*
 * Turns a JSON token array into items, a flat chord list and an optional stopping error.
 * Structural faults (non-array or empty array, non-object token, missing type or symbol, empty
 * symbol, unknown type, repeat budget exceeded) set error and end the parse at once. An unparsable
 * symbol or a repeat with nothing to repeat only adds an Error item, and parsing goes on. A repeat
 * copies the most recent chord that parsed; rests do not clear it.
 */
#include "tonquill/core/progression_tokens.hpp"

#include <utility>

#include "tonquill/document/echoed_input.hpp"

namespace tonquill {

namespace {

std::string repeatLimitMessage(std::size_t index) {
    return "Progression repeats expand beyond " + std::to_string(kMaxRepeatedChordTextBytes) +
           " bytes at index " + std::to_string(index);
}

}  // namespace

void appendProgressionTokenError(ParsedProgressionTokens& parsed, std::size_t index, std::string const& token,
                                 std::string const& message) {
    // Error items never carry a chord and are never added to chords, so chords holds only parsed
    // and repeated chords.
    parsed.items.push_back(ProgressionTokenItem{ProgressionTokenKind::Error, index, token, message, std::nullopt});
}

ParsedProgressionTokens parseProgressionTokens(nlohmann::json const& tokens) {
    ParsedProgressionTokens parsed;
    if (!tokens.is_array()) {
        parsed.error = "Missing tokens";
        return parsed;
    }
    if (tokens.empty()) {
        parsed.error = "Progression tokens are empty";
        return parsed;
    }
    // Set only by a symbol that parses: an invalid symbol leaves the previous chord in place for
    // later repeats.
    std::optional<Chord> lastChord;
    // A running total over the whole parse, for example "Cmaj7" repeated three times adds 15
    // bytes.
    std::size_t repeatedBytes = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        nlohmann::json const& token = tokens[i];
        if (!token.is_object()) {
            parsed.error = "Malformed progression token at index " + std::to_string(i);
            return parsed;
        }
        auto const typeIt = token.find("type");
        if (typeIt == token.end() || !typeIt->is_string()) {
            parsed.error = "Progression token missing type at index " + std::to_string(i);
            return parsed;
        }
        std::string const& type = typeIt->get_ref<std::string const&>();
        if (type == "repeat") {
            if (!lastChord) {
                appendProgressionTokenError(parsed, i, "%", "Repeat has no previous chord");
                continue;
            }
            repeatedBytes += lastChord->text.size();
            // Checked after adding, so the repeat that first crosses the cap stops the parse and
            // its own index is reported.
            if (repeatedBytes > kMaxRepeatedChordTextBytes) {
                parsed.error = repeatLimitMessage(i);
                return parsed;
            }
            // The item's token is "%", not the repeated symbol; its chord is a copy of the last
            // chord.
            parsed.items.push_back(ProgressionTokenItem{ProgressionTokenKind::Chord, i, "%", {}, lastChord});
            parsed.chords.push_back(*lastChord);
        } else if (type == "chord") {
            auto const symbolIt = token.find("symbol");
            if (symbolIt == token.end() || !symbolIt->is_string()) {
                parsed.error = "Chord token missing symbol at index " + std::to_string(i);
                return parsed;
            }
            std::string const& symbol = symbolIt->get_ref<std::string const&>();
            if (symbol.empty()) {
                parsed.error = "Chord token has empty symbol at index " + std::to_string(i);
                return parsed;
            }
            auto chord = Chord::parse(symbol);
            if (!chord) {
                // The symbol is kept as sent, and nothing is added to chords.
                appendProgressionTokenError(parsed, i, symbol, "Invalid chord");
                continue;
            }
            lastChord = *chord;
            parsed.chords.push_back(*chord);
            parsed.items.push_back(ProgressionTokenItem{ProgressionTokenKind::Chord, i, symbol, {}, std::move(chord)});
        } else if (type == "rest") {
            // The last chord stays: a repeat after a rest repeats the chord before it.
            parsed.items.push_back(ProgressionTokenItem{ProgressionTokenKind::Rest, i, {}, {}, std::nullopt});
        } else {
            parsed.error = "Unknown progression token type at index " + std::to_string(i) + ": " + echoedInput(type);
            return parsed;
        }
    }
    return parsed;
}

nlohmann::json progressionTokenErrorsToJson(ParsedProgressionTokens const& parsed) {
    nlohmann::json errors = nlohmann::json::array();
    for (auto const& item : parsed.items) {
        // Only the parse's Error items are listed; chords whose analysis fails later are not.
        if (item.kind != ProgressionTokenKind::Error) continue;
        errors.push_back({{"index", item.index}, {"token", item.token}, {"message", item.message}});
    }
    return errors;
}

}  // namespace tonquill
