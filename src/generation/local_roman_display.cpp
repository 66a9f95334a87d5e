/*
 * Rewrites a Roman-numeral string for display: ASCII accidentals in the prefix become music signs,
 * the numeral is kept, and suffixes such as dim, m7b5 and m9b5 become symbols.
 */
#include "generation/local_roman_display.hpp"

#include <string_view>

namespace tonquill {

namespace {

// The UTF-8 bytes for each symbol.
constexpr std::string_view kFlatSign = "\xE2\x99\xAD";   // ♭
constexpr std::string_view kSharpSign = "\xE2\x99\xAF";  // ♯
constexpr std::string_view kDegreeSign = "\xC2\xB0";     // °
constexpr std::string_view kSlashedO = "\xC3\xB8";       // ø

bool isNumeralLetter(char c) { return c == 'I' || c == 'V' || c == 'i' || c == 'v'; }

}  // namespace

std::string formatRomanForDisplay(std::string const& text) {
    std::string_view const view = text;
    std::string out;
    std::size_t at = 0;
    while (at < view.size()) {
        // Both sign sequences are three bytes long, so kFlatSign.size() serves for either.
        if (view.substr(at).starts_with(kFlatSign) || view.substr(at).starts_with(kSharpSign)) {
            out.append(view.substr(at, kFlatSign.size()));
            at += kFlatSign.size();
        } else if (view[at] == 'b') {
            out.append(kFlatSign);
            ++at;
        } else if (view[at] == '#') {
            out.append(kSharpSign);
            ++at;
        } else {
            break;
        }
    }
    std::size_t const numeralStart = at;
    while (at < view.size() && isNumeralLetter(view[at])) ++at;
    std::string_view const numeral = view.substr(numeralStart, at - numeralStart);
    out.append(numeral);

    std::string_view const suffix = view.substr(at);
    // Lower case marks a minor numeral, so an "m" suffix after it is redundant.
    bool const lowerNumeral = !numeral.empty() && (numeral.front() == 'i' || numeral.front() == 'v');
    // "maj" is always dropped, and "m" only after a lower-case numeral: "iim" gives "ii", but
    // "IIm" stays "IIm".
    if (suffix == "maj" || (suffix == "m" && lowerNumeral)) return out;
    if (suffix == "dim") {
        out.append(kDegreeSign);
    } else if (suffix == "m9b5") {
        out.append(kSlashedO).append("9");
    } else if (suffix == "m7b5") {
        out.append(kSlashedO);
    } else if (suffix.starts_with("dim")) {
        out.append(kDegreeSign).append(suffix.substr(3));
    } else {
        out.append(suffix);
    }
    return out;
}

}  // namespace tonquill
