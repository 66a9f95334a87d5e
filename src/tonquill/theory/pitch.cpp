/*
 * Parses, names and transposes pitch classes and notes, and derives a key's scale tones and
 * degrees. Names come from the sharp and flat tables. A key picks its interval table by mode and
 * minor scale type, and scale and scaleDegree are both built on that table. useFlats reads a
 * bitmask for each mode, indexed by tonic.
 */
#include "tonquill/theory/pitch.hpp"

#include <cctype>
#include <cstdint>

namespace tonquill {

namespace {

// Bit n set means a tonic with pitch class n is named with flats; useFlats picks the mask by mode.
constexpr unsigned kMajorFlatTonics = 0x52A;  // Db Eb F Ab Bb
constexpr unsigned kMinorFlatTonics = 0x4AD;  // C D Eb F G Bb

}  // namespace

// The letter is case-insensitive, but the only accidentals are '#' and lower-case 'b'; any other
// character rejects the whole name. "Cbb" runs 0, 11, 10.
std::optional<PitchClass> parsePitchClass(std::string_view name) {
    if (name.empty()) return std::nullopt;
    int const letter = std::toupper(static_cast<unsigned char>(name[0]));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    // Accidentals are unbounded in number, so keep the running sum reduced.
    int sum = kLetterPitchClasses[static_cast<std::size_t>(letter - 'A')];
    for (std::size_t i = 1; i < name.size(); ++i) {
        char const c = name[i];
        if (c == '#') {
            sum = (sum + 1) % 12;
        } else if (c == 'b') {
            sum = (sum + 11) % 12;
        } else {
            return std::nullopt;
        }
    }
    return static_cast<PitchClass>(sum);
}

std::string_view pitchClassName(PitchClass pc, bool useFlats) {
    // Folding keeps a stray out-of-range value from reading past the tables.
    std::size_t const index = pc % 12u;
    return useFlats ? kFlatNoteNames[index] : kSharpNoteNames[index];
}

Note Note::fromMidi(int midi) { return noteFromWideMidi(midi); }

// Note{0, 4} gives "C4"; a negative octave keeps its minus sign.
std::string Note::name(bool useFlats) const {
    std::string out(pitchClassName(pitchClass, useFlats));
    out += std::to_string(static_cast<int>(octave));
    return out;
}

// The sum is widened to 64 bits before adding, with the same offset of 12 as midi(): Note{11, 3}
// plus 1 is 60, which gives Note{0, 4}.
Note Note::transpose(int semitones) const {
    return noteFromWideMidi(std::int64_t{pitchClass} + 12 * std::int64_t{octave} + 12 + semitones);
}

std::string simplifyAccidentalNoteName(std::string const& name) {
    if (name.size() < 2) return name;
    char const letter = name[0];
    // Only Cb, Fb, E#, B# and doubled accidentals change; the rest keep their name unparsed.
    bool const flats = name.size() == 2 ? name[1] == 'b' && (letter == 'C' || letter == 'F')
                                        : name[1] == 'b' && name[2] == 'b';
    bool const sharps = name.size() == 2 ? name[1] == '#' && (letter == 'E' || letter == 'B')
                                         : name[1] == '#' && name[2] == '#';
    if (!flats && !sharps) return name;
    std::optional<PitchClass> const pc = parsePitchClass(name);
    if (!pc) return name;
    // Flat spellings return the flat table's name and sharp spellings the sharp table's: "Bbb"
    // parses to 9 and gives "A", "Cb" gives "B", "E#" gives "F".
    return std::string(flats ? kFlatNoteNames[*pc] : kSharpNoteNames[*pc]);
}

std::array<int, 7> const& Key::scaleIntervals() const {
    if (mode == Mode::Major) return kMajorScaleIntervals;
    if (minorScaleType == MinorScaleType::Melodic) return kMelodicMinorScaleIntervals;
    return kNaturalMinorScaleIntervals;
}

std::vector<PitchClass> Key::scale() const {
    std::array<int, 7> const& intervals = scaleIntervals();
    std::vector<PitchClass> out;
    out.reserve(intervals.size());
    for (int interval : intervals) {
        out.push_back(static_cast<PitchClass>((tonic + interval) % 12));
    }
    return out;
}

int Key::scaleDegree(PitchClass pc) const {
    // Adding 12 keeps the difference non-negative before the modulo. D (2) in Bb major (10) lies 4
    // semitones up, the third entry of the major table, so it is degree 3.
    int const distance = (pc - tonic + 12) % 12;
    std::array<int, 7> const& intervals = scaleIntervals();
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (intervals[i] == distance) return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string Key::name() const {
    std::string out(pitchClassName(tonic, useFlats()));
    out += mode == Mode::Major ? " major" : " minor";
    return out;
}

// An out-of-range tonic is rejected before the shift; otherwise the tonic's bit in the mode's mask
// decides.
bool Key::useFlats() const {
    if (tonic >= 12) return false;
    unsigned const mask = mode == Mode::Major ? kMajorFlatTonics : kMinorFlatTonics;
    return ((mask >> tonic) & 1u) != 0;
}

int scaleDegree(Key const& key, PitchClass pc) { return key.scaleDegree(pc); }

}  // namespace tonquill
