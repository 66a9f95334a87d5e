// Infers the mode (major, natural or melodic minor) implied by a bare list of Roman numeral tokens.
// Called by the local progression generator and its genre policies; no key is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

struct RomanModeInference {
    Mode mode = Mode::Major;
    MinorScaleType minorScaleType = MinorScaleType::Natural;  // Melodic only for melodic minor
    double score = 0.0;                                       // total of the winning hypothesis
    double confidence = 0.0;                                  // 0-1, lead over the runner-up
};

// An empty list gives major with score 0 and confidence 0; ties go to major, then natural minor.
RomanModeInference inferRomanModeDetailed(std::vector<std::string> const& tokens);

// Internal: reached by Tonquill's own code and tests only; not part of the public interface (docs/cpp.md).
namespace detail {

struct RomanModeTokenFeatures {
    std::string accidentals;  // leading signs, each written "b" or "#"
    std::string numeral;      // I/V/i/v letters after the signs
    std::string suffix;       // the head after signs and numeral, as written
    std::string slashNumeral;
    std::int32_t accidentalCount = 0;
    bool applied = false;  // V, vii or VII over a slash numeral
};

// Skips leading b # ♭ ♯ signs, then returns the run of I, V, i, v letters.
std::string extractRomanNumeralLetters(std::string const& text);
RomanModeTokenFeatures romanModeTokenFeatures(std::string const& token);
double romanModeTokenScore(RomanModeTokenFeatures const& token, Mode mode,
                           MinorScaleType scaleType);
double romanModeTransitionScore(RomanModeTokenFeatures const& first,
                                RomanModeTokenFeatures const& second, Mode mode,
                                MinorScaleType scaleType);

}  // namespace detail

}  // namespace tonquill
