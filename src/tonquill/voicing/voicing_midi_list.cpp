/*
 * Turns a voicing into distinct MIDI lists and rebuilds a voicing over a chosen bass note.
 * separateEqualNotes raises repeated values by octaves, each climb stopping once past
 * kRaiseCeiling. sortedDistinctMidi and notesFromMidi apply it on the way in and on the way out.
 * rebuildOverBass adds the bass and lifts the other notes at least the style's bass gap above it.
 * It then removes notes down to the target count and lifts the rest once more.
 */
#include "tonquill/voicing/voicing_midi_list.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/style_definition.hpp"

namespace tonquill::detail {

namespace {

// Compares against every other entry, so the list need not be sorted.
bool repeatsAnother(std::vector<int> const& midi, std::size_t index) {
    for (std::size_t j = 0; j < midi.size(); ++j) {
        if (j != index && midi[j] == midi[index]) return true;
    }
    return false;
}

bool hasPerfectFifth(std::vector<int> const& intervals) {
    return std::any_of(intervals.begin(), intervals.end(), [](int i) { return pitchClassOfSemitones(i) == 7; });
}

// Index of the first entry from the top that satisfies `pick`, skipping the bass; size() when none.
template <typename Pick>
std::size_t topmostExceptBass(std::vector<int> const& midi, std::size_t bassIndex, Pick pick) {
    // i-- > 0 walks from size()-1 down to 0 without unsigned wrap.
    for (std::size_t i = midi.size(); i-- > 0;) {
        if (i != bassIndex && pick(midi[i])) return i;
    }
    return midi.size();
}

}  // namespace

int bassGap(VoicingStyle style) { return styleDefinition(style).bassGap; }

int slashBassFloor(VoicingStyle style) { return styleDefinition(style).slashBassFloor; }

// The result is ascending and free of duplicates: intervals {0,4,7,12} give {0,4,7}.
std::vector<int> chordIntervalClasses(std::vector<int> const& intervals) {
    std::array<bool, 12> seen{};
    for (int interval : intervals) seen[static_cast<std::size_t>(pitchClassOfSemitones(interval))] = true;
    std::vector<int> classes;
    for (int pc = 0; pc < 12; ++pc) {
        if (seen[static_cast<std::size_t>(pc)]) classes.push_back(pc);
    }
    return classes;
}

bool usesPitchClassInversions(Chord const& chord, VoicingStyle style) {
    switch (styleDefinition(style).inversion) {
        case StyleInversion::Notes: return false;
        case StyleInversion::PitchClasses: return true;
        case StyleInversion::PitchClassesOfTriads: {
            std::vector<int> const classes = chordIntervalClasses(chord.quality.intervals);
            // Only a quality with exactly three classes that include the root class counts here.
            return classes.size() == 3 && classes.front() == 0;
        }
    }
    // Reached only for an inversion value the switch does not list.
    return false;
}

void separateEqualNotes(std::vector<int>& midi) {
    // Sorting first means the earlier copy of a pair is the one raised. Example: {60,60,64}: index
    // 0 repeats and rises to 72, index 1 then repeats nothing, and the final sort gives
    // {60,64,72}.
    std::sort(midi.begin(), midi.end());
    for (std::size_t i = 0; i < midi.size(); ++i) {
        while (midi[i] <= kRaiseCeiling && repeatsAnother(midi, i)) midi[i] += 12;
    }
    std::sort(midi.begin(), midi.end());
}

std::vector<int> sortedDistinctMidi(Voicing const& voicing) {
    std::vector<int> midi = voicing.toMidi();
    separateEqualNotes(midi);
    return midi;
}

Voicing notesFromMidi(std::vector<int> midi) {
    separateEqualNotes(midi);
    Voicing voicing;
    voicing.notes.reserve(midi.size());
    for (int m : midi) voicing.notes.push_back(Note::fromMidi(m));
    return voicing;
}

void raiseAboveBass(std::vector<int>& midi, std::size_t bassIndex, int gap) {
    // A bass index past the end only sorts the list.
    if (bassIndex < midi.size()) {
        int const bass = midi[bassIndex];
        for (std::size_t i = 0; i < midi.size(); ++i) {
            if (i == bassIndex) continue;
            // Each other note rises by octaves until it is at least gap above the bass, then until
            // it repeats no other entry. Both climbs stop once the note is above kRaiseCeiling.
            int& note = midi[i];
            while (note < bass + gap && note <= kRaiseCeiling) note += 12;
            while (note <= kRaiseCeiling && repeatsAnother(midi, i)) note += 12;
        }
    }
    std::sort(midi.begin(), midi.end());
}

Voicing rebuildOverBass(std::vector<int> midi, Chord const& chord, VoicingStyle style, int bass,
                        std::size_t targetCount) {
    int const gap = bassGap(style);
    // The bass is appended last, so its index is known for the first raise.
    midi.push_back(bass);
    raiseAboveBass(midi, midi.size() - 1, gap);

    // Fixed here on purpose: later removals do not move it.
    std::size_t bassIndex = 0;
    // The first entry equal to the bass after sorting is taken; if none is found, index 0 is used.
    if (auto const it = std::find(midi.begin(), midi.end(), bass); it != midi.end()) {
        bassIndex = static_cast<std::size_t>(it - midi.begin());
    }

    bool const hasFifth = hasPerfectFifth(chord.quality.intervals);
    int const fifthPc = (static_cast<int>(chord.root) + 7) % 12;
    // Each pass removes one note, with the counts rebuilt every time. It takes the topmost
    // non-bass note whose pitch class appears twice or more. Failing that, in a chord with a
    // perfect fifth, it takes the topmost non-bass note on the root's fifth. Example: root class
    // 0, {43,60,64,67}, target 3: class 7 appears twice, so 67 goes. When neither rule finds a
    // note, the loop ends above the target count.
    while (midi.size() > targetCount) {
        std::array<int, 12> counts{};
        for (int m : midi) ++counts[static_cast<std::size_t>(pitchClassOfSemitones(m))];
        std::size_t victim = topmostExceptBass(
            midi, bassIndex, [&](int m) { return counts[static_cast<std::size_t>(pitchClassOfSemitones(m))] >= 2; });
        if (victim == midi.size() && hasFifth) {
            victim = topmostExceptBass(midi, bassIndex, [&](int m) { return pitchClassOfSemitones(m) == fifthPc; });
        }
        if (victim == midi.size()) break;
        midi.erase(midi.begin() + static_cast<std::ptrdiff_t>(victim));
    }

    // Lifts the remaining notes again against the entry at bassIndex, then notesFromMidi separates
    // any equal values.
    raiseAboveBass(midi, bassIndex, gap);
    return notesFromMidi(std::move(midi));
}

}  // namespace tonquill::detail
