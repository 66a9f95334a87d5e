/*
 * Builds the diatonic chords of a key: each degree's root is the tonic plus that degree's scale
 * interval, modulo 12, and its quality is read from a fixed table chosen by scale family and chord
 * size. Major keys use the major family whatever the scale type; minor keys use the melodic or
 * natural tables according to a scale type. Key::diatonicChord takes the key's own minor scale
 * type and a seventh flag, while diatonicChords takes the scale type as an argument and builds all
 * seven degrees.
 */
#include "tonquill/theory/diatonic_chords.hpp"

#include <array>
#include <string_view>

namespace tonquill {
namespace {

using QualityRow = std::array<std::string_view, 7>;

// Family's value indexes the outer level of kTables and Level's value the next, so reordering
// either enum means reordering the tables.
enum class Family { Major, Minor, Melodic };
enum class Level { Triad, Seventh, Ninth };

// Constant-initialised, so even other static initialisers may read it; rows by Family, then Level.
constexpr std::array<std::array<QualityRow, 3>, 3> kTables{{
    {QualityRow{"", "m", "m", "", "", "m", "dim"},
     QualityRow{"maj7", "m7", "m7", "maj7", "7", "m7", "m7b5"},
     QualityRow{"maj9", "m9", "m9", "maj9", "9", "m9", "m9b5"}},
    // Minor keys take the harmonic-minor dominant on degree 5.
    {QualityRow{"m", "dim", "", "m", "", "", ""},
     QualityRow{"m7", "m7b5", "maj7", "m7", "7", "maj7", "7"},
     QualityRow{"m9", "m9b5", "maj9", "m9", "9", "maj9", "9"}},
    {QualityRow{"m", "m", "+", "", "", "dim", "dim"},
     QualityRow{"mM7", "m7", "maj7#5", "7", "7", "m7b5", "m7b5"},
     QualityRow{"mM9", "m9", "maj9#5", "9", "9", "m9b5", "m9b5"}},
}};

// Minor, and any value not listed, falls through to the natural-minor intervals.
std::array<int, 7> const& familyScale(Family family) {
    switch (family) {
        case Family::Major: return kMajorScaleIntervals;
        case Family::Melodic: return kMelodicMinorScaleIntervals;
        case Family::Minor: break;
    }
    return kNaturalMinorScaleIntervals;
}

// A degree outside 1-7 returns the tonic as root with an empty quality instead of indexing the
// tables. Otherwise the root wraps: a tonic of 10 plus an interval of 4 gives 14 % 12 = 2.
DiatonicChord buildChord(PitchClass tonic, Family family, Level level, int degree) {
    DiatonicChord chord;
    chord.degree = degree;
    if (degree < 1 || degree > 7) {
        chord.root = tonic;
        return chord;
    }
    auto const index = static_cast<std::size_t>(degree - 1);
    chord.root = static_cast<PitchClass>((tonic + familyScale(family)[index]) % 12);
    chord.quality = kTables[static_cast<std::size_t>(family)][static_cast<std::size_t>(level)][index];
    return chord;
}

// Major mode ignores scaleType; a minor mode with any scale type other than Melodic takes the
// natural tables.
Family familyFor(Mode mode, MinorScaleType scaleType) {
    if (mode == Mode::Major) return Family::Major;
    return scaleType == MinorScaleType::Melodic ? Family::Melodic : Family::Minor;
}

}  // namespace

DiatonicChord Key::diatonicChord(int degree, bool seventh) const {
    return buildChord(tonic, familyFor(mode, minorScaleType), seventh ? Level::Seventh : Level::Triad,
                      degree);
}

std::vector<DiatonicChord> diatonicChords(Key const& key, MinorScaleType scaleType, int extension) {
    // Only 9 and 3 are special; 7, 0 or any other value gives sevenths.
    Level const level = extension == 9 ? Level::Ninth : extension == 3 ? Level::Triad : Level::Seventh;
    Family const family = familyFor(key.mode, scaleType);
    std::vector<DiatonicChord> chords;
    chords.reserve(7);
    for (int degree = 1; degree <= 7; ++degree) chords.push_back(buildChord(key.tonic, family, level, degree));
    return chords;
}

std::vector<DiatonicChord> diatonicChords(Key const& key, MinorScaleType scaleType) {
    return diatonicChords(key, scaleType, 3);
}

}  // namespace tonquill
