/*
 * Moves one parsed chord by a semitone count, respells it in the target key and analyses it there.
 * transposedChordToJson shifts the root and bass, then derives the chord's numeral in the source
 * key to learn whether it was a flat or sharp degree. It passes that preference to the target-key
 * renderer and reparses the display symbol to fill the reply's fields.
 */
#include "tonquill/core/transposition_item.hpp"

#include <optional>
#include <stdexcept>

#include "tonquill/core/progression_key_fields.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// remainder lies within -11..11, so adding 12 keeps the sum non-negative before the modulo; pc 2
// with remainder -5 gives (2 - 5 + 12) % 12 = 9.
PitchClass movePitchClass(PitchClass pc, int remainder) {
    return static_cast<PitchClass>((pc + remainder + 12) % 12);
}

// The accidental the source key's numeral starts with: flats true, sharps false.
std::optional<bool> numeralFlatPreference(std::string const& numeral) {
    static std::string const kFlatSign = "\u266D";
    static std::string const kSharpSign = "\u266F";
    if (numeral.empty()) return std::nullopt;
    // Both the ASCII '#'/'b' and the Unicode sharp and flat signs are recognised; a numeral
    // without a leading accidental yields nullopt, leaving the spelling choice to the renderer.
    if (numeral.front() == '#') return false;
    if (numeral.front() == 'b') return true;
    if (numeral.starts_with(kFlatSign)) return true;
    if (numeral.starts_with(kSharpSign)) return false;
    return std::nullopt;
}

}  // namespace

nlohmann::json transposedChordToJson(TransformChordEntry const& entry, Key const& sourceKey,
                                     std::string const& sourceRootToken, Key const& targetKey,
                                     std::string const& targetRootName, int semitones, bool simplifyAccidentals) {
    int const remainder = semitones % 12;  // truncating: -11..11, never overflows
    Chord const& chord = entry.chord;
    PitchClass const newRoot = movePitchClass(chord.root, remainder);
    std::optional<PitchClass> newBass;
    if (chord.bass) newBass = movePitchClass(*chord.bass, remainder);

    // The source root token must begin with a note letter, otherwise the transposition stops here
    // before any analysis.
    if (!startsWithNoteLetter(sourceRootToken)) {
        throw std::runtime_error("Transpose requires a valid source key root spelling token");
    }
    // The entry's chord is the parse of its symbol, so this is the symbol's numeral without a
    // second parse.
    auto const sourceNumeral = deriveRomanNumeralForChord(chord, RomanAnalysisKey{sourceKey, sourceRootToken});
    if (!sourceNumeral) throw std::runtime_error("Could not derive Roman numeral from chord symbol and key");

    RomanAnalysisKey const target{targetKey, targetRootName};
    auto const rendered =
        renderDerivedChordForKey(ChordLike{newRoot, chord.quality.symbol, newBass}, target, simplifyAccidentals,
                                 numeralFlatPreference(*sourceNumeral), std::nullopt);
    if (!rendered) throw std::runtime_error("Could not derive transpose display spelling");
    // The display symbol is reparsed only to learn whether it carries a slash bass and which
    // quality family it has; a failed parse throws instead of emitting a partial item.
    auto const display = Chord::parse(rendered->displaySymbol);
    if (!display) throw std::runtime_error("Transpose display spelling produced an invalid chord");

    nlohmann::json item = nlohmann::json::object();
    item["symbol"] = rendered->displaySymbol;
    // The numeral comes from the spelled symbol, while symbol, root and bass come from the display
    // symbol.
    item["roman"] = deriveRomanNumeralForSymbol(rendered->spelledSymbol, target);
    item["degree"] = targetKey.scaleDegree(newRoot);
    item["root"] = extractRootSpellingToken(rendered->displaySymbol);
    // quality keeps the source chord's quality text, whereas category is taken from the reparsed
    // display quality.
    item["quality"] = chord.quality.symbol;
    item["category"] = chordVariantFamily(display->quality);
    if (display->bass) item["bass"] = extractSlashBassSpellingToken(rendered->displaySymbol);
    return item;
}

}  // namespace tonquill
