// The "chords" array of transposition and Roman recalculation requests: strings or {symbol} objects.
// Called by transformProgressionCore and recalculateRomansCore.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tonquill/theory/chord.hpp"

namespace tonquill {

struct TransformChordEntry {
    std::string symbol;  // exactly as sent, not trimmed
    Chord chord;
    std::size_t index = 0;
};

// A string entry, or an object's string "symbol"; false (symbol untouched) for anything else.
bool readChordEntrySymbol(nlohmann::json const& entry, std::string& symbol);

// Clears out and reads every entry; false at the first bad one with error and errorIndex set:
// "Invalid chord entry: expected string or {symbol}" or "Invalid chord at index <i>: <text>".
bool readTransformChordEntries(nlohmann::json const& chords, std::vector<TransformChordEntry>& out,
                               std::string& error, std::size_t& errorIndex);

}  // namespace tonquill
