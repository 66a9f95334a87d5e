/*
 * Turns a request's "chords" array into parsed entries, each keeping its raw symbol, the parsed
 * Chord and its array position. readTransformChordEntries reads each element through
 * readChordEntrySymbol and then Chord::parse, and stops at the first failure with a message and
 * that element's index.
 */
#include "tonquill/core/transposition_chord_entries.hpp"

#include <utility>

#include "tonquill/document/echoed_input.hpp"

namespace tonquill {

bool readChordEntrySymbol(nlohmann::json const& entry, std::string& symbol) {
    if (entry.is_string()) {
        symbol = entry.get<std::string>();
        return true;
    }
    if (!entry.is_object()) return false;
    auto const it = entry.find("symbol");
    if (it == entry.end() || !it->is_string()) return false;
    symbol = it->get<std::string>();
    return true;
}

bool readTransformChordEntries(nlohmann::json const& chords, std::vector<TransformChordEntry>& out,
                               std::string& error, std::size_t& errorIndex) {
    out.clear();
    // A missing or non-array "chords" is not an error: the result is simply empty and the call
    // succeeds.
    if (!chords.is_array()) return true;
    out.reserve(chords.size());
    for (std::size_t i = 0; i < chords.size(); ++i) {
        std::string symbol;
        if (!readChordEntrySymbol(chords[i], symbol)) {
            error = "Invalid chord entry: expected string or {symbol}";
            errorIndex = i;
            return false;
        }
        auto chord = Chord::parse(symbol);
        if (!chord) {
            error = "Invalid chord at index " + std::to_string(i) + ": " + echoedInput(symbol);
            errorIndex = i;
            return false;
        }
        // Nothing is skipped, so index always equals the entry's position in out as well as in the
        // request array.
        out.push_back(TransformChordEntry{std::move(symbol), std::move(*chord), i});
    }
    return true;
}

}  // namespace tonquill
