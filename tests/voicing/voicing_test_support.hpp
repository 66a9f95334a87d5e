// Chord builders shared by the voicing tests: from a symbol, or from bare intervals as the plan
// builders see a chord (root C, no slash bass, no text).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tonquill/theory/chord.hpp"

namespace tonquill::test_support {

inline Chord chordOf(std::string_view text) {
    std::optional<Chord> chord = Chord::parse(text);
    if (!chord) throw std::invalid_argument("test chord does not parse: " + std::string(text));
    return *chord;
}

inline Chord chordOfIntervals(std::vector<int> intervals, std::string symbol = "") {
    return Chord{0, ChordQuality{std::move(symbol), std::move(intervals)}, std::nullopt, ""};
}

}  // namespace tonquill::test_support
