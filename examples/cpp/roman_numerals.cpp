// examples/cpp/roman_numerals.cpp: Roman numerals read into chords in a key, and chords named as
// numerals. A "/" in a numeral names the bass degree (V7/IV is G7 over F in C), never an applied chord.
#include <iostream>
#include <optional>
#include <string>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/roman_numeral_parse.hpp"
#include "tonquill/theory/roman_rendering.hpp"

int main() {
    tonquill::Key const cMajor{0, tonquill::Mode::Major, tonquill::MinorScaleType::Natural};

    std::optional<tonquill::ChordLike> const dominant = tonquill::parseExtendedRoman("V7", cMajor);
    std::optional<tonquill::ChordLike> const overIV = tonquill::parseExtendedRoman("V7/IV", cMajor);
    std::optional<tonquill::ChordLike> const flatSeven = tonquill::parseExtendedRoman("bVII", cMajor);
    if (!dominant || !overIV || !flatSeven) return 1;
    std::cout << "V7 = " << tonquill::pitchClassName(dominant->root, false) << dominant->quality
              << ", V7/IV = " << tonquill::pitchClassName(overIV->root, false) << overIV->quality << '/'
              << tonquill::pitchClassName(*overIV->bass, false) << '\n';  // V7 = G7, V7/IV = G7/F

    // The other way: the key's root as the user spelled it decides the letters.
    tonquill::RomanAnalysisKey const key{cMajor, "C"};
    std::string const ii = tonquill::deriveRomanNumeralForSymbol("Dm7", key);
    std::string const v = tonquill::deriveRomanNumeralForSymbol("G7", key);
    std::cout << "Dm7 = " << ii << ", G7 = " << v << '\n';

    return dominant->root == 7 && dominant->quality == "7" && overIV->root == 7 && overIV->bass == 5 &&
                   flatSeven->root == 10 && v == "V7" && !ii.empty()
               ? 0
               : 1;
}
