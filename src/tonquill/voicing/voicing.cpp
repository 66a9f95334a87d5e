/*
 * Places a style's chord shape as MIDI notes, then applies the request's octave shift, inversion,
 * slash bass and drop bass. generate() builds canonical() at the clamped octave. It then inverts
 * either by pitch class or by rotating notes, as detail::usesPitchClassInversions decides. A chord
 * with a slash bass is rebuilt over that bass, and a drop bass lowers the lowest note an octave.
 * Last, every note is clamped into 0..127. The helpers work on sorted, distinct MIDI lists and
 * turn them back into notes through notesFromMidi, which separates equal values again.
 */
#include "tonquill/voicing/voicing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/voicing_midi_list.hpp"
#include "tonquill/voicing/voicing_shape.hpp"

namespace tonquill {

namespace {

using detail::notesFromMidi;
using detail::sortedDistinctMidi;

// Requests may send any 32-bit octave and shift; their sum is taken wide before the clamp.
int placementOctave(int octave, int octaveShift) {
    // For example, octave 4 with shift 5 sums to 9 and is clamped to 7; a sum past INT_MAX cannot
    // overflow in int64.
    std::int64_t const sum = std::int64_t{octave} + std::int64_t{octaveShift};
    return static_cast<int>(std::clamp<std::int64_t>(sum, 0, 7));
}

bool contains(std::vector<int> const& midi, int value) {
    return std::find(midi.begin(), midi.end(), value) != midi.end();
}

void shiftAll(std::vector<int>& midi, int semitones) {
    for (int& m : midi) m += semitones;
}

Voicing pitchClassInversion(Voicing const& canonical, Chord const& chord, VoicingStyle style, int octave,
                            int inversion) {
    // Inversion r, in 0..count-1, puts the r-th distinct interval class in the bass, and q moves
    // every note by whole octaves. Example: classes {0,4,7} with inv -1 give r = 2 and q = -1, so
    // all notes drop an octave and the bass is root + 7 + 12*(octave-1).
    std::vector<int> const classes = detail::chordIntervalClasses(chord.quality.intervals);
    // The max with 1 keeps the clamp range and the modulo below defined for a quality with no
    // intervals.
    int const count = std::max(1, static_cast<int>(classes.size()));
    int const inv = std::clamp(inversion, -count, count);
    std::vector<int> midi = sortedDistinctMidi(canonical);
    if (midi.empty()) return canonical;
    // A full inversion either way is the whole voicing moved an octave, with no bass rebuild.
    if (inv == count || inv == -count) {
        shiftAll(midi, inv > 0 ? 12 : -12);
        return notesFromMidi(std::move(midi));
    }
    int const r = ((inv % count) + count) % count;
    int const q = (inv - r) / count;
    shiftAll(midi, 12 * q);
    int const bass = static_cast<int>(chord.root) + classes[static_cast<std::size_t>(r)] + 12 * (octave + q);
    // Passing the canonical note count lets rebuildOverBass drop the doubling that the added bass
    // creates.
    return detail::rebuildOverBass(std::move(midi), chord, style, bass, canonical.notes.size());
}

// Each step moves the lowest note up an octave, or for a negative inv the highest note down, past
// octaves already taken. Inversion 0 still returns the notes re-sorted and separated.
Voicing rotationInversion(Voicing const& canonical, int inversion) {
    int const n = static_cast<int>(canonical.notes.size());
    int const inv = n == 0 ? 0 : std::clamp(inversion, -n, n);
    std::vector<int> midi = sortedDistinctMidi(canonical);
    if (inv == 0 || midi.empty()) return notesFromMidi(std::move(midi));
    if (inv == n || inv == -n) {
        shiftAll(midi, inv > 0 ? 12 : -12);
        return notesFromMidi(std::move(midi));
    }
    for (int step = 0; step < inv; ++step) {
        int v = midi.front();
        midi.erase(midi.begin());
        int previous = 0;
        // The climb stops once the pitch the step began from is above 103, even if the new pitch
        // is taken; notesFromMidi separates any duplicate afterwards.
        do {
            previous = v;
            v += 12;
        } while (previous <= 103 && contains(midi, v));
        midi.push_back(v);
        std::sort(midi.begin(), midi.end());
    }
    for (int step = 0; step < -inv; ++step) {
        // A further octave down needs v to be at least 12, so this loop never takes a pitch of 0
        // or more below 0.
        int v = midi.back() - 12;
        midi.pop_back();
        while (v >= 12 && contains(midi, v)) v -= 12;
        midi.insert(midi.begin(), v);
        std::sort(midi.begin(), midi.end());
    }
    return notesFromMidi(std::move(midi));
}

// The candidate bass pitch nearest the target; the higher one on a tie.
int nearestBassPitch(int bassPc, int target) {
    // The candidates are bassPc, bassPc+12 and so on, ending with the first at or above 116. The
    // <= lets the higher candidate win a tie: with bassPc 7 and target 49, both 43 and 55 are 6
    // away, and 55 is chosen.
    int best = bassPc;
    int bestDistance = std::abs(bassPc - target);
    for (int b = bassPc; ; b += 12) {
        int const distance = std::abs(b - target);
        if (distance <= bestDistance) {
            best = b;
            bestDistance = distance;
        }
        if (b >= 116) break;
    }
    return best;
}

Voicing placeSlashBass(Voicing voicing, Chord const& chord, VoicingStyle style, int lowest) {
    std::vector<int> midi = sortedDistinctMidi(voicing);
    int const bassPc = static_cast<int>(*chord.bass);
    std::vector<PitchClass> const chordPcs = chord.pitchClasses();
    bool const chordTone = std::find(chordPcs.begin(), chordPcs.end(), *chord.bass) != chordPcs.end();
    // A bass that is not a chord tone goes no lower than the style's floor, while a chord tone may
    // go down to 0. The target is one semitone under the canonical lowest note.
    int const floor = chordTone ? 0 : detail::slashBassFloor(style);
    int const target = std::max(floor, lowest - 1);
    int const bass = nearestBassPitch(bassPc, target);
    return detail::rebuildOverBass(std::move(midi), chord, style, bass, voicing.notes.size());
}

}  // namespace

Voicing Voicing::canonical(Chord const& chord, VoicingStyle style, int octave) {
    std::span<int const> const shape = memoizedVoicingShape(style, chord.quality.intervals);
    // The octave is cast to int8_t first, so 256 reads as 0 and 200 as -56. The extra 12 puts
    // octave 4 at root + 60. The sum is wide so that noteFromWideMidi sees values outside the int
    // range.
    std::int64_t const base =
        std::int64_t{chord.root} + 12 * std::int64_t{static_cast<std::int8_t>(octave)} + 12;
    Voicing voicing;
    voicing.notes.reserve(shape.size());
    for (int offset : shape) voicing.notes.push_back(noteFromWideMidi(base + offset));
    std::sort(voicing.notes.begin(), voicing.notes.end(),
              [](Note const& a, Note const& b) { return a.midi() < b.midi(); });
    return voicing;
}

Voicing Voicing::generate(Chord const& chord, VoicingStyle style, int octave, VoicingOptions const& options) {
    int const o = placementOctave(octave, options.octaveShift);
    Voicing const base = canonical(chord, style, o);
    // Taken before the inversion, so the slash bass is placed against the uninverted chord; -1
    // when the voicing is empty.
    int const lowest = base.notes.empty() ? -1 : base.notes.front().midi();

    // An inversion of 0 always takes the rotation path, which returns the canonical notes
    // re-separated.
    Voicing voicing = (options.inversion != 0 && detail::usesPitchClassInversions(chord, style))
                          ? pitchClassInversion(base, chord, style, o, options.inversion)
                          : rotationInversion(base, options.inversion);

    if (chord.bass && !voicing.notes.empty()) {
        voicing = placeSlashBass(std::move(voicing), chord, style, lowest);
    }
    if (options.dropBass && !voicing.notes.empty()) {
        int const low = voicing.notes.front().midi();
        // The drop is skipped below 12, so the result never goes negative. The lowest note only
        // moves lower, so the order is kept.
        if (low >= 12) voicing.notes.front() = Note::fromMidi(low - 12);
    }
    for (Note& note : voicing.notes) {
        int const m = note.midi();
        if (m < 0) note = Note::fromMidi(0);
        if (m > 127) note = Note::fromMidi(127);
    }
    return voicing;
}

Voicing Voicing::canonicalForAutoVoiceLeading(Chord const& chord, VoicingStyle style,
                                              VoicingOptions const& options) {
    // The fields are octaveShift, dropBass and inversion, so dropBass is always false.
    return generate(chord, style, 3, VoicingOptions{options.octaveShift, false, options.inversion});
}

int Voicing::maxManualInversionLimit(Chord const& chord, VoicingStyle style, int octave, int octaveShift) {
    return detail::maxManualInversionLimitOfShape(chord, style, octave, octaveShift,
                                                  memoizedVoicingShape(style, chord.quality.intervals));
}

int detail::maxManualInversionLimitOfShape(Chord const& chord, VoicingStyle style, int octave, int octaveShift,
                                           std::span<int const> shape) {
    // The canonical voicing's note count and distinct pitch classes, without building it.
    if (shape.empty()) return 1;
    // A rotation inversion offers one step per shape entry. A pitch-class inversion offers one per
    // distinct pitch class of the shape placed at the same base as canonical(), at the octave that
    // generate would use.
    if (!usesPitchClassInversions(chord, style)) return static_cast<int>(shape.size());
    int const o = placementOctave(octave, octaveShift);
    std::int64_t const base = std::int64_t{chord.root} + 12 * std::int64_t{static_cast<std::int8_t>(o)} + 12;
    std::array<bool, 12> seen{};
    int distinct = 0;
    for (int const offset : shape) {
        // The % 12u keeps the index inside the array, whatever pitchClass holds.
        bool& slot = seen[noteFromWideMidi(base + offset).pitchClass % 12u];
        if (!slot) ++distinct;
        slot = true;
    }
    return std::max(1, distinct);
}

std::vector<int> Voicing::toMidi() const {
    std::vector<int> midi;
    midi.reserve(notes.size());
    for (Note const& note : notes) midi.push_back(note.midi());
    return midi;
}

int Voicing::range() const {
    // Relies on the notes being ascending.
    return notes.empty() ? 0 : notes.back().midi() - notes.front().midi();
}

Voicing Voicing::transpose(int semitones) const {
    Voicing moved;
    moved.notes.reserve(notes.size());
    for (Note const& note : notes) moved.notes.push_back(note.transpose(semitones));
    return moved;
}

}  // namespace tonquill
