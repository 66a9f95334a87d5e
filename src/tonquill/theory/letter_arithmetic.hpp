// Small arithmetic shared by the spelling and Roman numeral code: letters, folding, modulo 12.
// Used by note_spelling.cpp, key_context_spelling.cpp and roman_rendering.cpp only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tonquill/theory/pitch.hpp"

namespace tonquill::spelling_detail {

// Turns a pitch difference into a number of accidentals: above 6 down an octave, below -6 up one;
// exactly +6 and -6 keep their sign.
constexpr int foldSemitoneDifference(int d) {
    if (d > 6) return d - 12;
    if (d < -6) return d + 12;
    return d;
}

constexpr int mod12(int value) {
    int r = value % 12;
    return r < 0 ? r + 12 : r;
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

}  // namespace tonquill::spelling_detail
