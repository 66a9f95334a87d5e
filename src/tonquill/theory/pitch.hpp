// Pitch classes, notes, modes and keys: the value types the whole theory layer rests on.
// Called by every spelling, key and Roman numeral routine and by request handlers reading roots.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonquill {

using PitchClass = std::uint8_t;  // 0-11, C = 0

inline constexpr std::array<std::string_view, 12> kFlatNoteNames{
    "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
inline constexpr std::array<std::string_view, 12> kSharpNoteNames{
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Indexed from 'A': A B C D E F G.
inline constexpr std::array<int, 7> kLetterPitchClasses{9, 11, 0, 2, 4, 5, 7};
inline constexpr std::string_view kLetterNames = "CDEFGAB";
inline constexpr std::array<int, 7> kMajorScaleIntervals{0, 2, 4, 5, 7, 9, 11};
inline constexpr std::array<int, 7> kNaturalMinorScaleIntervals{0, 2, 3, 5, 7, 8, 10};
inline constexpr std::array<int, 7> kMelodicMinorScaleIntervals{0, 2, 3, 5, 7, 9, 11};
// By semitone offset modulo 12; offsets 3-9 have no text.
inline constexpr std::array<std::string_view, 12> kAccidentalTexts{
    "", "#", "##", "", "", "", "", "", "", "", "bb", "b"};

// The pitch class 0-11 of any count of semitones above C, negative ones included: -1 gives 11.
//
//   pitchClassOfSemitones(62) == 2;  pitchClassOfSemitones(-13) == 11
template <std::integral Semitones>
constexpr int pitchClassOfSemitones(Semitones semitones) {
    auto const residue = semitones % 12;
    if constexpr (std::is_signed_v<Semitones>) {
        return static_cast<int>(residue < 0 ? residue + 12 : residue);
    } else {
        return static_cast<int>(residue);
    }
}

struct ChordLike;
struct WeightedChordLike;
struct DiatonicChord;

enum class Mode : std::uint8_t { Major = 0, Minor = 1 };
enum class MinorScaleType : std::uint8_t { Natural = 0, Melodic = 1 };

std::optional<PitchClass> parsePitchClass(std::string_view name);
std::string_view pitchClassName(PitchClass pc, bool useFlats);
std::string simplifyAccidentalNoteName(std::string const& name);

struct Note {
    PitchClass pitchClass = 0;
    std::int8_t octave = 0;

    static Note fromMidi(int midi);
    int midi() const { return pitchClass + 12 * octave + 12; }
    std::string name(bool useFlats) const;
    Note transpose(int semitones) const;
    friend bool operator==(Note const&, Note const&) = default;
};

struct Key {
    PitchClass tonic = 0;
    Mode mode = Mode::Major;
    MinorScaleType minorScaleType = MinorScaleType::Natural;

    // The key's scale table: major, melodic minor or natural minor.
    std::array<int, 7> const& scaleIntervals() const;
    std::vector<PitchClass> scale() const;
    int scaleDegree(PitchClass pc) const;  // 1-7, or 0 when not in the scale
    bool contains(PitchClass pc) const { return scaleDegree(pc) != 0; }
    std::string name() const;
    bool useFlats() const;

    // The chord on a scale degree (diatonic_chords.cpp); degrees outside 1-7 give the tonic.
    DiatonicChord diatonicChord(int degree, bool seventh) const;
    // Key detection over a chord list (key_detection.cpp); an empty list gives C major.
    static Key detect(std::vector<ChordLike> const& chords);
    static Key detect(std::vector<WeightedChordLike> const& chords);
    friend bool operator==(Key const&, Key const&) = default;
};

int scaleDegree(Key const& key, PitchClass pc);

// The note of a MIDI-like number of any size, split by floor division, so that sums of octaves and
// offsets taken in 64 bits cannot overflow; an octave outside -128..127 wraps as int8_t does.
// Inline: voicings build their notes through it.
//
//   noteFromWideMidi(60) == Note{0, 4};  noteFromWideMidi(-1) == Note{11, -2}
inline Note noteFromWideMidi(std::int64_t midi) {
    std::int64_t const pc = pitchClassOfSemitones(midi);
    std::int64_t const octave = (midi - pc) / 12 - 1;
    return Note{static_cast<PitchClass>(pc), static_cast<std::int8_t>(octave)};
}

}  // namespace tonquill
