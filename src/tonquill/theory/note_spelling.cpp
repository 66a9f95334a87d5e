/*
 * Spells note names from their place in a key or chord rather than from a fixed sharp or flat
 * table. scaleNoteName counts letters up from the tonic's letter and adds the accidental needed to
 * reach the scale tone. chromaticNoteName spells every degree through it and keeps the best-ranked
 * nearby letter. chordToneNoteName spells the chord root through chromaticNoteName, then counts
 * letters up by the tone's interval. Each result passes through finish.
 */
#include "tonquill/theory/note_spelling.hpp"

#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/letter_arithmetic.hpp"

namespace tonquill {


namespace {

bool decideFlats(Key const& key, std::optional<bool> preferFlats) {
    return preferFlats.has_value() ? *preferFlats : key.useFlats();
}

std::string finish(std::string name, std::optional<bool> simplify) {
    if (simplify.value_or(false)) return simplifyAccidentalNoteName(name);
    return name;
}

// Letter steps above the root; the sixth of a diminished chord is its diminished seventh.
int letterStepsForInterval(int interval, std::string_view quality) {
    return letterStepsAboveRoot(interval, interval == 9 && quality.starts_with("dim"));
}

}  // namespace

std::string scaleNoteName(Key const& key, int degree, std::optional<bool> preferFlats,
                          std::optional<bool> simplify) {
    if (degree < 1 || degree > 7) return {};
    bool const flats = decideFlats(key, preferFlats);
    int const tonic = pitchClassOfSemitones(key.tonic);
    // The tonic's letter comes from the plain flat or sharp name, so it carries at most one accidental.
    int const tonicLetter = letterIndexOf(pitchClassName(static_cast<PitchClass>(tonic), flats).front());
    // F# major, degree 7, with sharps: tonic letter F (3) gives letter (3+6)%7 = 2, E. The target
    // is (6+11)%12 = 5 against E's natural 4, an offset of 1, so the name is "E#".
    int const letter = (tonicLetter + degree - 1) % 7;
    int const target = pitchClassOfSemitones(tonic + key.scaleIntervals()[static_cast<std::size_t>(degree - 1)]);
    int const offset = pitchClassOfSemitones(target - naturalPitchClassOfLetter(letter));
    std::string name(letterText(letter));
    name += kAccidentalTexts[static_cast<std::size_t>(offset)];
    return finish(std::move(name), simplify);
}

std::string chromaticNoteName(Key const& key, PitchClass pc, std::optional<bool> preferFlats,
                              std::optional<bool> simplify) {
    bool const flats = decideFlats(key, preferFlats);
    int const rel = pitchClassOfSemitones(static_cast<int>(pc) - key.tonic);
    auto const& scale = key.scaleIntervals();

    // Ranked by: smaller |alteration|, agreeing with the preference, smaller |total|; ties keep the lower degree.
    bool found = false;
    std::tuple<int, int, int> bestRank{};
    int bestLetter = 0;
    int bestTotal = 0;
    for (int degree = 1; degree <= 7; ++degree) {
        int const alteration = foldSemitoneDifference(rel - scale[static_cast<std::size_t>(degree - 1)]);
        // Each degree is spelled with simplification off, so that its own accidentals can be
        // counted from the characters after the letter.
        std::string const degreeName = scaleNoteName(key, degree, flats, false);
        int accidentals = 0;
        for (std::size_t i = 1; i < degreeName.size(); ++i) {
            if (degreeName[i] == '#') ++accidentals;
            if (degreeName[i] == 'b') --accidentals;
        }
        int const total = accidentals + alteration;
        if (total < -2 || total > 2) continue;
        bool const agrees = total == 0 || (flats && total < 0) || (!flats && total > 0);
        std::tuple<int, int, int> const rank{std::abs(alteration), agrees ? 0 : 1, std::abs(total)};
        // Ranks compare as tuples, and only a strictly smaller one replaces the best. In F major
        // with flats, B (11) against degree 4 ("Bb", alteration +1) totals 0, rank (1,0,0);
        // against degree 5 ("C", alteration -1) it totals -1, rank (1,0,1). Degree 4 wins and
        // gives "B".
        if (!found || rank < bestRank) {
            found = true;
            bestRank = rank;
            bestLetter = letterIndexOf(degreeName.front());
            bestTotal = total;
        }
    }
    // This path is taken only when every degree would need more than two accidentals; the name
    // then comes from the plain sharp or flat table.
    if (!found) {
        return finish(std::string(pitchClassName(static_cast<PitchClass>(pitchClassOfSemitones(pc)), flats)), simplify);
    }
    return finish(letterWithAccidentals(bestLetter, bestTotal), simplify);
}

std::string chordToneNoteName(Key const& key, ChordLike const& chord, PitchClass tone,
                              std::optional<bool> preferFlats, std::optional<bool> simplify) {
    std::string const rootName = chromaticNoteName(key, chord.root, preferFlats, false);
    int rootLetter = leadingLetterIndex(rootName);
    if (rootLetter < 0) rootLetter = 0;  // anything unreadable counts as C

    int const root = pitchClassOfSemitones(chord.root);
    int const tonePc = pitchClassOfSemitones(tone);
    std::optional<int> interval;
    // The first listed interval matching the tone's pitch class wins, so a quality that lists 14
    // spells that tone as a ninth. A tone outside the quality falls back to its pitch-class
    // distance from the root.
    for (int i : chordIntervalsCanonical(chord.quality)) {
        if (pitchClassOfSemitones(root + i) == tonePc) {
            interval = i;
            break;
        }
    }
    int const i = interval.value_or(pitchClassOfSemitones(tonePc - root));

    // With i = 9 and a quality starting with "dim", the letter is six steps up: over C that is B,
    // and 9 - 11 folds to -2, giving "Bbb".
    int const letter = (rootLetter + letterStepsForInterval(i, chord.quality)) % 7;
    int const count = foldSemitoneDifference(tonePc - naturalPitchClassOfLetter(letter));
    return finish(letterWithAccidentals(letter, count), simplify);
}

std::array<std::string, 12> chromaticNoteNames(Key const& key) {
    std::array<std::string, 12> names;
    for (int pc = 0; pc < 12; ++pc) {
        names[static_cast<std::size_t>(pc)] = chromaticNoteName(key, static_cast<PitchClass>(pc));
    }
    return names;
}

}  // namespace tonquill
