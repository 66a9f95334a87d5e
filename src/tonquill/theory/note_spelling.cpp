#include "tonquill/theory/note_spelling.hpp"

#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/letter_arithmetic.hpp"

namespace tonquill {

using namespace spelling_detail;

namespace {

bool decideFlats(Key const& key, std::optional<bool> preferFlats) {
    return preferFlats.has_value() ? *preferFlats : key.useFlats();
}

std::string finish(std::string name, std::optional<bool> simplify) {
    if (simplify.value_or(false)) return simplifyAccidentalNoteName(name);
    return name;
}

// Letter steps above the root for an interval as listed in a quality (ninths as 14 and so on).
int letterStepsForInterval(int interval, std::string_view quality) {
    if (interval % 12 == 0) return 0;
    switch (interval) {
        case 1: case 2: case 13: case 14: case 15: return 1;
        case 3: case 4: return 2;
        case 5: case 16: case 17: case 18: return 3;
        case 6: case 7: case 8: case 19: return 4;
        // The sixth of a diminished chord is its diminished seventh.
        case 9: return quality.starts_with("dim") ? 6 : 5;
        case 20: case 21: return 5;
        case 10: case 11: case 22: case 23: return 6;
        default: break;
    }
    static constexpr std::array<int, 12> kStepsByResidue{0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6};
    return kStepsByResidue[static_cast<std::size_t>(mod12(interval))];
}

}  // namespace

std::string scaleNoteName(Key const& key, int degree, std::optional<bool> preferFlats,
                          std::optional<bool> simplify) {
    if (degree < 1 || degree > 7) return {};
    bool const flats = decideFlats(key, preferFlats);
    int const tonic = mod12(key.tonic);
    // The tonic's letter comes from the plain flat or sharp name, so it carries at most one accidental.
    int const tonicLetter = letterIndexOf(pitchClassName(static_cast<PitchClass>(tonic), flats).front());
    int const letter = (tonicLetter + degree - 1) % 7;
    int const target = mod12(tonic + key.scaleIntervals()[static_cast<std::size_t>(degree - 1)]);
    int const offset = mod12(target - naturalPitchClassOfLetter(letter));
    std::string name(letterText(letter));
    name += kAccidentalTexts[static_cast<std::size_t>(offset)];
    return finish(std::move(name), simplify);
}

std::string chromaticNoteName(Key const& key, PitchClass pc, std::optional<bool> preferFlats,
                              std::optional<bool> simplify) {
    bool const flats = decideFlats(key, preferFlats);
    int const rel = mod12(static_cast<int>(pc) - key.tonic);
    auto const& scale = key.scaleIntervals();

    // Ranked by: smaller |alteration|, agreeing with the preference, smaller |total|; ties keep the lower degree.
    bool found = false;
    std::tuple<int, int, int> bestRank{};
    int bestLetter = 0;
    int bestTotal = 0;
    for (int degree = 1; degree <= 7; ++degree) {
        int const alteration = foldSemitoneDifference(rel - scale[static_cast<std::size_t>(degree - 1)]);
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
        if (!found || rank < bestRank) {
            found = true;
            bestRank = rank;
            bestLetter = letterIndexOf(degreeName.front());
            bestTotal = total;
        }
    }
    if (!found) return finish(std::string(pitchClassName(static_cast<PitchClass>(mod12(pc)), flats)), simplify);
    return finish(letterWithAccidentals(bestLetter, bestTotal), simplify);
}

std::string chordToneNoteName(Key const& key, ChordLike const& chord, PitchClass tone,
                              std::optional<bool> preferFlats, std::optional<bool> simplify) {
    std::string const rootName = chromaticNoteName(key, chord.root, preferFlats, false);
    int rootLetter = leadingLetterIndex(rootName);
    if (rootLetter < 0) rootLetter = 0;  // anything unreadable counts as C

    int const root = mod12(chord.root);
    int const tonePc = mod12(tone);
    std::optional<int> interval;
    for (int i : chordIntervalsCanonical(chord.quality)) {
        if (mod12(root + i) == tonePc) {
            interval = i;
            break;
        }
    }
    int const i = interval.value_or(mod12(tonePc - root));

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
