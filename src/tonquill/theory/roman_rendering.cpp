/*
 * Builds a Roman numeral for a chord whose root the user spelled. romanDegreeOfSpelledRoot takes
 * the degree from the root token's letter and the alteration from how far the sounding root lies
 * from that degree's scale tone. romanQualitySuffix turns the quality symbol into marker text.
 * buildRomanNumeral joins signs, numeral and suffix, then appends the bass as a note name. The
 * derive functions read both tokens from the chord's own text.
 */
#include "tonquill/theory/roman_rendering.hpp"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/letter_arithmetic.hpp"

namespace tonquill {


namespace {

// Indexed by degree 0-6 as returned by romanDegreeOfSpelledRoot.
constexpr std::array<std::string_view, 7> kUpperNumerals{"I", "II", "III", "IV", "V", "VI", "VII"};
constexpr std::array<std::string_view, 7> kLowerNumerals{"i", "ii", "iii", "iv", "v", "vi", "vii"};
constexpr std::string_view kSharpSign = "\u266F";
constexpr std::string_view kFlatSign = "\u266D";
constexpr std::string_view kHalfDiminished = "\u00F8";
constexpr std::string_view kDiminished = "\u00B0";

std::string withTail(std::string_view mark, std::string_view tail) {
    std::string text(mark);
    text.append(tail);
    return text;
}

}  // namespace

std::optional<DegreePlacement> romanDegreeOfSpelledRoot(Chord const& chord, RomanAnalysisKey const& key,
                                                        std::string_view rootToken) {
    int const tokenLetter = leadingLetterIndex(rootToken);
    int const keyLetter = leadingLetterIndex(key.rootSpelling);
    // Both spellings need a recognisable leading letter; without one no degree can be counted.
    if (tokenLetter < 0 || keyLetter < 0) return std::nullopt;

    // Adding 7 keeps the operand non-negative when the token's letter index is below the key's:
    // indices 1 and 5 give (1 - 5 + 7) % 7 = 3.
    int const degree = (tokenLetter - keyLetter + 7) % 7;
    int const rel = pitchClassOfSemitones(static_cast<int>(chord.root) - key.key.tonic);
    auto const& scale = key.key.scaleIntervals();
    // The sign of the folded difference is what buildRomanNumeral reads: negative writes flats,
    // positive writes sharps.
    int const alteration = foldSemitoneDifference(rel - scale[static_cast<std::size_t>(degree)]);
    if (std::abs(alteration) < 2) return DegreePlacement{degree, alteration};

    // A root written two or more semitones off its letter's degree ("Gbb" in C) reads as the plain
    // scale degree it sounds as, when there is one.
    for (int d = 0; d < 7; ++d) {
        if (scale[static_cast<std::size_t>(d)] == rel) return DegreePlacement{d, 0};
    }
    return DegreePlacement{degree, alteration};
}

std::string romanQualitySuffix(std::string const& qualitySymbol) {
    std::string_view const q = qualitySymbol;
    // Plain major and minor triads carry no suffix, since the numeral's case already shows minor.
    if (q.empty() || q == "m" || q == "maj") return {};
    if (q == "m7b5") return std::string(kHalfDiminished);
    // Any other symbol containing the half-diminished glyph collapses to the glyph alone, dropping
    // the rest.
    if (q.size() >= 2 && q.find(kHalfDiminished) != std::string_view::npos) return std::string(kHalfDiminished);
    if (q == "dim") return std::string(kDiminished);
    if (q == "m9b5") return withTail(kHalfDiminished, "9");
    // This test comes after the exact "dim" test, so "dim7" becomes "°7" while "dim" alone is "°".
    if (q.starts_with("dim")) return withTail(kDiminished, q.substr(3));
    if (q == "+" || q == "aug") return "+";
    // For example, "aug7" becomes "+7".
    if (q.starts_with("aug")) return withTail("+", q.substr(3));
    // Everything else, such as "m7" or "7", passes through unchanged.
    return qualitySymbol;
}

std::optional<std::string> buildRomanNumeral(Chord const& chord, RomanAnalysisKey const& key,
                                             std::string_view rootToken, std::string_view bassToken) {
    auto const placement = romanDegreeOfSpelledRoot(chord, key, rootToken);
    if (!placement) return std::nullopt;

    std::string text;
    // One sign is written per semitone of alteration, so an alteration of -2 writes two flats.
    for (int i = 0; i < std::abs(placement->alteration); ++i) {
        text += placement->alteration > 0 ? kSharpSign : kFlatSign;
    }
    auto const index = static_cast<std::size_t>(placement->degree);
    // Case follows the chord's quality, not the key, so a minor chord on any degree is written
    // lower case.
    text += isMinorQualitySymbol(chord.quality.symbol) ? kLowerNumerals[index] : kUpperNumerals[index];
    text += romanQualitySuffix(chord.quality.symbol);

    // The bass stays a note name, on the letter the user wrote.
    if (chord.bass.has_value() && *chord.bass != chord.root) {
        // A slash bass with no readable letter fails the whole numeral rather than being dropped.
        if (leadingLetterIndex(bassToken) < 0) return std::nullopt;
        text += '/';
        text += spellPitchClassOnLetter(*chord.bass, bassToken);
    }
    return text;
}

std::optional<std::string> deriveRomanNumeralForChord(Chord const& chord, RomanAnalysisKey const& key) {
    return buildRomanNumeral(chord, key, extractRootSpellingToken(chord.text),
                             extractSlashBassSpellingToken(chord.text));
}

std::string deriveRomanNumeralForSymbol(std::string const& symbol, RomanAnalysisKey const& key) {
    if (auto chord = Chord::parse(symbol)) {
        if (auto numeral = deriveRomanNumeralForChord(*chord, key)) return std::move(*numeral);
    }
    // Reached both when the symbol does not parse and when the chord cannot be placed in the key.
    throw std::runtime_error("Could not derive Roman numeral from chord symbol and key");
}

}  // namespace tonquill
