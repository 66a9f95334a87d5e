// examples/cpp/parse_chord.cpp: a chord symbol as root, canonical quality, slash bass and intervals,
// and a progression text of chord symbols.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/pitch.hpp"

int main() {
    std::optional<tonquill::Chord> const chord = tonquill::Chord::parse("Bbm7b5/E");
    if (!chord || tonquill::Chord::parse("H7")) return 1;  // H is no note name: no chord

    std::cout << tonquill::pitchClassName(chord->root, true) << ' ' << chord->quality.symbol << " over "
              << tonquill::pitchClassName(*chord->bass, false) << ':';
    for (int interval : chord->quality.intervals) std::cout << ' ' << interval;
    std::cout << '\n';  // Bb m7b5 over E: 0 3 6 10

    // Aliases and glyphs read as the canonical quality: C-7, Cmi7 and CΔ are Cm7, Cm7 and Cmaj7.
    bool const aliases = tonquill::Chord::parse("C-7")->quality.symbol == "m7" &&
                         tonquill::Chord::parse("CΔ")->quality.symbol == "maj7";

    // A progression text of chords only: blanks, commas and bar lines separate, "%" repeats the
    // chord before. The rest "r" of a document's progression text is no chord here: an error.
    tonquill::ProgressionParseResult const bars = tonquill::parseProgressionWithErrors("Dm7 | G7 % | r Cmaj7");
    std::cout << bars.chords.size() << " chords, errors:";
    for (std::string const& token : bars.errors) std::cout << ' ' << token;
    std::cout << '\n';  // 4 chords, errors: r

    bool const progression = bars.chords.size() == 4 && bars.chords[2].quality.symbol == "7" &&
                             bars.errors == std::vector<std::string>{"r"};
    return chord->root == 10 && chord->quality.symbol == "m7b5" && chord->bass == 4 && aliases && progression ? 0 : 1;
}
