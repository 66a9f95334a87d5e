// Progression token arrays (chords, rests, repeats) read into parsed chords with per-token errors.
// Called by the progression-parsing request and the key detection request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/theory/chord.hpp"

namespace tonquill {

enum class ProgressionTokenKind : std::uint8_t { Chord = 0, Rest = 1, Error = 2 };

struct ProgressionTokenItem {
    ProgressionTokenKind kind = ProgressionTokenKind::Error;
    std::size_t index = 0;
    std::string token;    // the chord's "symbol" as sent, "%" for a repeat, empty for a rest
    std::string message;  // Error items only
    std::optional<Chord> chord;
};

struct ParsedProgressionTokens {
    std::vector<ProgressionTokenItem> items;
    std::vector<Chord> chords;  // one per Chord item, repeats included
    std::string error;          // the message that stopped the parse, or empty
};

// Each repeat copies its chord (text included) into the items, the chord list and the reply,
// so the chord text that repeats may copy in one parse is capped: a tiny request must not
// expand into gigabytes. 16 MiB is four times the largest request the bridge accepts, room for
// every repeat of a largest request to copy a 64-byte chord.
inline constexpr std::size_t kMaxRepeatedChordTextBytes = std::size_t{16} * 1024 * 1024;

// Never throws for any JSON input.
//   [{"type":"chord","symbol":"C"},{"type":"rest"},{"type":"repeat"}] -> items C, rest, C
ParsedProgressionTokens parseProgressionTokens(nlohmann::json const& tokens);

void appendProgressionTokenError(ParsedProgressionTokens& parsed, std::size_t index, std::string const& token,
                                 std::string const& message);

// One {"index", "token", "message"} per Error item, in token order.
nlohmann::json progressionTokenErrorsToJson(ParsedProgressionTokens const& parsed);

}  // namespace tonquill
