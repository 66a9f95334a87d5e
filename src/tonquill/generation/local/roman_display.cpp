/*
 * Rewrites a Roman token part for display in three passes. Leading accidentals become glyphs, the
 * numeral letters are copied unchanged, and the quality suffix that remains is dropped, replaced
 * by a glyph or copied as it stands.
 */
#include "tonquill/generation/local/roman_display.hpp"

#include <string_view>

#include "tonquill/theory/music_glyphs.hpp"

namespace tonquill {

namespace {

bool isNumeralLetter(char c) { return c == 'I' || c == 'V' || c == 'i' || c == 'v'; }

}  // namespace

std::string formatRomanForDisplay(std::string const& text) {
    std::string_view const view = text;
    std::string out;
    std::size_t at = 0;
    while (at < view.size()) {
        // An accidental already written as a glyph is copied as it stands, and both glyph cases
        // advance by the flat glyph's byte length.
        if (view.substr(at).starts_with(kFlatGlyph) || view.substr(at).starts_with(kSharpGlyph)) {
            out.append(view.substr(at, kFlatGlyph.size()));
            at += kFlatGlyph.size();
        } else if (view[at] == 'b') {
            out.append(kFlatGlyph);
            ++at;
        } else if (view[at] == '#') {
            out.append(kSharpGlyph);
            ++at;
        } else {
            // Any other character ends the accidental run, so "bbVI" gives two flat glyphs, and a
            // token with no accidental starts the numeral at position 0.
            break;
        }
    }
    std::size_t const numeralStart = at;
    while (at < view.size() && isNumeralLetter(view[at])) ++at;
    std::string_view const numeral = view.substr(numeralStart, at - numeralStart);
    out.append(numeral);

    std::string_view const suffix = view.substr(at);
    bool const lowerNumeral = !numeral.empty() && (numeral.front() == 'i' || numeral.front() == 'v');
    // "maj" is dropped after any numeral, and "m" only after a lowercase one, whose case already
    // shows a minor chord: "vim" gives "vi", but "Im" keeps its "m".
    if (suffix == "maj" || (suffix == "m" && lowerNumeral)) return out;
    if (suffix == "dim") {
        out.append(kDiminishedGlyph);
    } else if (suffix == "m9b5") {
        out.append(kHalfDiminishedGlyph).append("9");
    } else if (suffix == "m7b5") {
        out.append(kHalfDiminishedGlyph);
    } else if (suffix.starts_with("dim")) {
        out.append(kDiminishedGlyph).append(suffix.substr(3));
    } else {
        out.append(suffix);
    }
    return out;
}

}  // namespace tonquill
