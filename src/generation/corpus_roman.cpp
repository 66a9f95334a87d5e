/*
 * Writes a chord as a corpus Roman numeral in the given key, with a slash part naming the bass
 * degree when the bass differs from the root.
 */
#include "generation/corpus_roman.hpp"

#include <stdexcept>

#include "theory/key_context_spelling.hpp"
#include "theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// Keeps the text before the first '/', or all of it when there is no slash.
std::string beforeSlash(std::string text) {
    auto const slash = text.find('/');
    if (slash != std::string::npos) text.resize(slash);
    return text;
}

}  // namespace

std::string corpusRomanForChord(Chord const& chord, Key key, std::string const& keyRootSpelling) {
    RomanAnalysisKey const analysisKey{key, keyRootSpelling};
    std::string head = beforeSlash(deriveRomanNumeralForSymbol(chord.text, analysisKey));
    // Without a bass, or with the bass on the root, only the head is returned.
    if (!chord.bass || *chord.bass == chord.root) return head;

    // The bass pitch class is placed as a scale degree, spelled as a note name, and then turned
    // into a numeral whose own slash part is dropped. A bass that cannot be spelled throws.
    auto const placement = placePitchClassInKey(analysisKey, *chord.bass, std::nullopt);
    std::optional<std::string> bassName;
    if (placement) bassName = spellDegreeNoteName(analysisKey, placement->degree, placement->alteration);
    if (!bassName) throw std::runtime_error("Could not derive corpus Roman bass degree");
    return head + "/" + beforeSlash(deriveRomanNumeralForSymbol(*bassName, analysisKey));
}

}  // namespace tonquill
