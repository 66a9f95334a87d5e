// Chord builders shared by the voicing tests: from a symbol, or from bare intervals as the plan
// builders see a chord (root C, no slash bass, no text); and every voicing style.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace tonquill::test_support {

inline Chord chordOf(std::string_view text) {
    std::optional<Chord> chord = Chord::parse(text);
    if (!chord) throw std::invalid_argument("test chord does not parse: " + std::string(text));
    return *chord;
}

inline Chord chordOfIntervals(std::vector<int> intervals, std::string symbol = "") {
    return Chord{0, ChordQuality{std::move(symbol), std::move(intervals)}, std::nullopt, ""};
}

// Every style, in enum order, so that a test over all styles takes in a style added later.
inline std::vector<VoicingStyle> allVoicingStyles() {
    std::vector<VoicingStyle> styles;
    for (std::size_t i = 0; i < kVoicingStyleCount; ++i) styles.push_back(static_cast<VoicingStyle>(i));
    return styles;
}

}  // namespace tonquill::test_support
