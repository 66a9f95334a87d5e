// Letter arithmetic of note names: letter indices in C D E F G A B, accidentals folded to a letter,
// and the letters a chord tone lies above its root. Used by spelling, Roman numerals and voicing labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tonquill/theory/pitch.hpp"

namespace tonquill {

// Turns a pitch difference into a number of accidentals: above 6 down an octave, below -6 up one;
// exactly +6 and -6 keep their sign.
constexpr int foldSemitoneDifference(int d) {
    if (d > 6) return d - 12;
    if (d < -6) return d + 12;
    return d;
}

// ASCII only, so the result never depends on the locale.
constexpr char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Index 0-6 of an upper-case letter in "CDEFGAB", or -1.
constexpr int letterIndexOf(char upperLetter) {
    for (int i = 0; i < 7; ++i) {
        if (kLetterNames[static_cast<std::size_t>(i)] == upperLetter) return i;
    }
    return -1;
}

// Letter index of the first character of a text, upper-cased; -1 when it is no letter A-G.
constexpr int leadingLetterIndex(std::string_view text) {
    return text.empty() ? -1 : letterIndexOf(asciiUpper(text.front()));
}

constexpr int naturalPitchClassOfLetter(int letterIndex) {
    return kMajorScaleIntervals[static_cast<std::size_t>(letterIndex)];
}

constexpr std::string_view letterText(int letterIndex) {
    return kLetterNames.substr(static_cast<std::size_t>(letterIndex), 1);
}

// The letter followed by |count| sharps (count > 0) or flats (count < 0).
inline std::string letterWithAccidentals(int letterIndex, int count) {
    std::string name(letterText(letterIndex));
    if (count > 0) name.append(static_cast<std::size_t>(count), '#');
    if (count < 0) name.append(static_cast<std::size_t>(-count), 'b');
    return name;
}

// Letters a chord tone lies above its root's letter, by its interval above the root as a quality
// lists it (ninths as 14 and so on); other intervals by their pitch class. The sixth (9) takes the
// seventh's letter when it stands for a diminished seventh.
//
//   letterStepsAboveRoot(14, false) == 1;  letterStepsAboveRoot(9, true) == 6
constexpr int letterStepsAboveRoot(std::int64_t interval, bool sixthIsDiminishedSeventh) {
    switch (interval) {
        case 1: case 2: case 13: case 14: case 15: return 1;
        case 3: case 4: return 2;
        case 5: case 16: case 17: case 18: return 3;
        case 6: case 7: case 8: case 19: return 4;
        case 9: return sixthIsDiminishedSeventh ? 6 : 5;
        case 20: case 21: return 5;
        case 10: case 11: case 22: case 23: return 6;
        default: break;
    }
    constexpr std::array<int, 12> kStepsByPitchClass{0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6};
    return kStepsByPitchClass[static_cast<std::size_t>(pitchClassOfSemitones(interval))];
}

}  // namespace tonquill
