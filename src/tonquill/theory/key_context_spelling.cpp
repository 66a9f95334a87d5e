/*
 * Spells pitch classes and chord symbols on the letters of a key whose root letter the user chose,
 * so that Eb major gets Bb rather than A#. A pitch class is first placed on a scale degree 0-6
 * with an alteration. The degree comes either from a nearest-degree search or from the caller, who
 * can fix it. The degree picks the letter, counted from rootSpelling's first letter, while the
 * pitch itself always comes from key.tonic plus the scale interval. Chord rendering spells the
 * root and slash bass this way around an unchanged quality, and can then read those tokens back
 * and simplify their accidentals for display.
 */
#include "tonquill/theory/key_context_spelling.hpp"

#include <cstdlib>
#include <utility>

#include "tonquill/theory/letter_arithmetic.hpp"

namespace tonquill {


namespace {

// Precondition: degree is 0-6. The index is not checked here, so callers validate it or loop
// within that range first.
int scaleInterval(RomanAnalysisKey const& key, int degree) {
    return key.key.scaleIntervals()[static_cast<std::size_t>(degree)];
}

// Pitch class relative to the tonic, 0-11.
int relativeToTonic(RomanAnalysisKey const& key, int pc) { return pitchClassOfSemitones(pc - key.key.tonic); }

// The unsigned cast makes negative degrees wrap to huge values, so one comparison rejects both
// ends of the range.
bool validDegree(int degree) { return static_cast<unsigned>(degree) <= 6u; }

std::optional<std::string> spellPlacement(RomanAnalysisKey const& key, DegreePlacement const& placement) {
    return spellDegreeNoteName(key, placement.degree, placement.alteration);
}

// Placement on a degree the caller fixed: only the alteration is computed.
DegreePlacement placeOnDegree(RomanAnalysisKey const& key, int pc, int degree) {
    // Example: pc 6 on degree 3 of C major (interval 5) gets alteration +1, later spelled F#; on
    // degree 4 (interval 7) it gets -1, later spelled Gb.
    return {degree, foldSemitoneDifference(relativeToTonic(key, pc) - scaleInterval(key, degree))};
}

bool startsWithLetter(std::string_view text) { return leadingLetterIndex(text) >= 0; }

}  // namespace

std::string extractRootSpellingToken(std::string_view text) {
    int const letter = leadingLetterIndex(text);
    if (letter < 0) return {};
    std::string token(letterText(letter));
    // Only a run of the same accidental as the first one is kept: "Ebb7" gives "Ebb", while "Eb#"
    // stops at "Eb".
    if (text.size() >= 2 && (text[1] == 'b' || text[1] == '#')) {
        std::size_t end = 1;
        while (end < text.size() && text[end] == text[1]) ++end;
        token.append(text.substr(1, end - 1));
    }
    return token;
}

std::string extractSlashBassSpellingToken(std::string_view text) {
    // Only the first slash is looked at, and the text after it follows the root-token rules.
    std::size_t const slash = text.find('/');
    if (slash == std::string_view::npos) return {};
    return extractRootSpellingToken(text.substr(slash + 1));
}

std::string spellPitchClassOnLetter(PitchClass pc, std::string_view letter) {
    int const index = leadingLetterIndex(letter);
    if (index < 0) return {};
    // The accidental count is the folded distance from the letter's natural pitch: pc 3 on D is
    // +1, giving "D#", and on E it is -1, giving "Eb".
    return letterWithAccidentals(index,
                                 foldSemitoneDifference(pitchClassOfSemitones(pc) - naturalPitchClassOfLetter(index)));
}

std::optional<DegreePlacement> placePitchClassInKey(RomanAnalysisKey const& key, PitchClass pc,
                                                    std::optional<bool> preferFlats) {
    // Without a root letter there is nothing to count letters from, so nothing is placed.
    if (!startsWithLetter(key.rootSpelling)) return std::nullopt;
    int const rel = relativeToTonic(key, pc);
    // A scale tone keeps its own degree with no alteration.
    for (int degree = 0; degree < 7; ++degree) {
        if (scaleInterval(key, degree) == rel) return DegreePlacement{degree, 0};
    }
    auto agrees = [&](int alteration) {
        if (!preferFlats.has_value()) return false;
        return *preferFlats ? alteration < 0 : alteration > 0;
    };
    // Degree 0 seeds the search. A later degree replaces it only with a strictly smaller
    // alteration, or with an equal one that matches preferFlats when the current best does not.
    // Example in C major for pc 6: degree 3 (+1) and degree 4 (-1) tie. preferFlats true picks
    // degree 4 with -1; otherwise degree 3 with +1 stays.
    DegreePlacement best{0, foldSemitoneDifference(rel - scaleInterval(key, 0))};
    for (int degree = 1; degree < 7; ++degree) {
        int const alteration = foldSemitoneDifference(rel - scaleInterval(key, degree));
        int const size = std::abs(alteration);
        int const bestSize = std::abs(best.alteration);
        if (size < bestSize || (size == bestSize && agrees(alteration) && !agrees(best.alteration))) {
            best = {degree, alteration};
        }
    }
    return best;
}

std::optional<std::string> spellDegreeNoteName(RomanAnalysisKey const& key, int degree, int alteration) {
    if (!validDegree(degree)) return std::nullopt;
    int const rootLetter = leadingLetterIndex(key.rootSpelling);
    if (rootLetter < 0) return std::nullopt;
    // The letter is counted from the root's letter and wraps after seven. In Eb major, degree 4
    // lands on B, and pc 10 is written "Bb".
    int const letter = (rootLetter + degree) % 7;
    // Reduce the alteration first so no caller-supplied value can overflow the sum.
    int const pc =
        pitchClassOfSemitones(pitchClassOfSemitones(key.key.tonic) + scaleInterval(key, degree) + alteration % 12);
    return spellPitchClassOnLetter(static_cast<PitchClass>(pc), letterText(letter));
}

std::optional<std::string> spellChordSymbolInKey(RomanAnalysisKey const& key, PitchClass root,
                                                 std::string const& quality, std::optional<PitchClass> bass,
                                                 std::optional<bool> preferFlats,
                                                 std::optional<FunctionalDegreePlacement> placement) {
    std::optional<DegreePlacement> rootPlacement;
    if (placement.has_value()) {
        // A fixed placement bypasses the nearest-degree search, so its degree must be checked
        // here.
        if (!validDegree(placement->degree)) return std::nullopt;
        rootPlacement = placeOnDegree(key, root, placement->degree);
    } else {
        rootPlacement = placePitchClassInKey(key, root, preferFlats);
    }
    if (!rootPlacement) return std::nullopt;
    auto rootName = spellPlacement(key, *rootPlacement);
    if (!rootName) return std::nullopt;
    std::string symbol = std::move(*rootName);
    symbol += quality;

    if (!bass.has_value()) {
        // A placement that promises a bass degree but comes with no bass pitch is inconsistent and
        // yields nothing.
        if (placement.has_value() && placement->hasBassDegree) return std::nullopt;
        return symbol;
    }
    std::optional<DegreePlacement> bassPlacement;
    if (placement.has_value()) {
        // With a fixed placement the bass must have its own valid degree; the root's degree is
        // never reused for it.
        if (!placement->hasBassDegree || !validDegree(placement->bassDegree)) return std::nullopt;
        bassPlacement = placeOnDegree(key, *bass, placement->bassDegree);
    } else {
        bassPlacement = placePitchClassInKey(key, *bass, preferFlats);
    }
    if (!bassPlacement) return std::nullopt;
    auto bassName = spellPlacement(key, *bassPlacement);
    if (!bassName) return std::nullopt;
    symbol += '/';
    symbol += *bassName;
    return symbol;
}

std::string qualityOrMaj(std::string const& quality) { return quality.empty() ? std::string("maj") : quality; }

std::optional<DerivedChordSpelling> renderDerivedChordForKey(
    ChordLike const& chord, RomanAnalysisKey const& key, bool simplify, std::optional<bool> preferFlats,
    std::optional<FunctionalDegreePlacement> placement) {
    std::string const quality = qualityOrMaj(chord.quality);
    auto spelled = spellChordSymbolInKey(key, chord.root, quality, chord.bass, preferFlats, placement);
    if (!spelled) return std::nullopt;
    // When not simplifying, the display symbol is the spelled symbol itself.
    if (!simplify) return DerivedChordSpelling{*spelled, *spelled};

    // Root and bass are read back from the spelled text, as any other caller would read them.
    std::string const rootToken = extractRootSpellingToken(*spelled);
    if (!startsWithLetter(rootToken)) return std::nullopt;
    std::string displayBass;
    if (chord.bass.has_value()) {
        std::string const bassToken = extractSlashBassSpellingToken(*spelled);
        if (!startsWithLetter(bassToken)) return std::nullopt;
        // Only the root and bass tokens pass through simplifyAccidentalNoteName; the quality text
        // is appended unchanged.
        displayBass = simplifyAccidentalNoteName(bassToken);
    }
    std::string display = simplifyAccidentalNoteName(rootToken);
    display += quality;
    if (!displayBass.empty()) {
        display += '/';
        display += displayBass;
    }
    return DerivedChordSpelling{std::move(*spelled), std::move(display)};
}

std::optional<std::string> renderDerivedNoteNameForKey(PitchClass pc, RomanAnalysisKey const& key, bool simplify,
                                                       std::optional<bool> preferFlats) {
    auto placement = placePitchClassInKey(key, pc, preferFlats);
    if (!placement) return std::nullopt;
    auto name = spellPlacement(key, *placement);
    // A spelled name that does not start with a letter is rejected rather than returned.
    if (!name || !startsWithLetter(*name)) return std::nullopt;
    if (simplify) return simplifyAccidentalNoteName(*name);
    return name;
}

}  // namespace tonquill
