/*
 * Builds the analysis object for one chord of a progression. The root and slash bass are respelled
 * on the letters the chord text was written with. The resulting symbol gets its Roman numeral in
 * the key whose root is written as keyRootToken, and the chord's parsed fields are copied
 * alongside. Missing or unusable spelling tokens throw std::runtime_error instead of falling back
 * to another spelling.
 */
#include "tonquill/core/progression_chord_analysis.hpp"

#include <stdexcept>
#include <utility>

#include "tonquill/core/progression_key_fields.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

nlohmann::json chordAnalysisToJson(Chord const& chord, Key const& key, std::string const& keyRootToken,
                                   bool includeIntervals) {
    std::string const rootToken = extractRootSpellingToken(chord.text);
    if (rootToken.empty()) throw std::runtime_error("Parsed chord is missing a valid root spelling token");
    if (!startsWithNoteLetter(keyRootToken)) {
        throw std::runtime_error("Roman derivation requires a valid key root spelling token");
    }
    // The pitch class is named on the written letter, so a root written "Db" stays "Db" and does
    // not become "C#".
    std::string const root = spellPitchClassOnLetter(chord.root, rootToken);
    if (root.empty()) throw std::runtime_error("Could not derive analysis chord spelling from authored root");

    // The symbol given to the Roman derivation is the respelled root, the quality symbol and an
    // optional "/bass", for example "Db" + "m7" + "/Fb".
    std::string symbol = root + chord.quality.symbol;
    std::string bass;
    if (chord.bass) {
        std::string const bassToken = extractSlashBassSpellingToken(chord.text);
        if (!startsWithNoteLetter(bassToken)) {
            throw std::runtime_error("Parsed slash chord is missing a valid bass spelling token");
        }
        bass = spellPitchClassOnLetter(*chord.bass, bassToken);
        if (bass.empty()) throw std::runtime_error("Could not derive analysis chord spelling from authored bass");
        symbol += '/';
        symbol += bass;
    }

    // Members are set one by one: an initializer list would build and copy a pair per member.
    nlohmann::json analysis = nlohmann::json::object();
    analysis["root"] = root;
    analysis["quality"] = chord.quality.symbol;
    analysis["original"] = chord.text;
    analysis["category"] = chordVariantFamily(chord.quality);
    if (chord.bass) analysis["bass"] = bass;
    if (includeIntervals) analysis["intervals"] = chord.quality.intervals;
    // Errors from the Roman derivation pass on to the caller.
    analysis["roman"] = deriveRomanNumeralForSymbol(symbol, RomanAnalysisKey{key, keyRootToken});
    // The degree comes from the root's pitch class alone, so it does not depend on the spelling.
    analysis["degree"] = key.scaleDegree(chord.root);
    // The symbol is moved in last because the Roman derivation above still reads it.
    analysis["symbol"] = std::move(symbol);
    return analysis;
}

}  // namespace tonquill
