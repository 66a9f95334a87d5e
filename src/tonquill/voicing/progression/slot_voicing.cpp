/*
 * Produces the MIDI lists and note labels that progression voicing shows and outputs for each
 * slot. Plain slots are voiced after transposing the chord down by the pitch-class part of the
 * transposition. Voice-leading lists and manual lists go through renderVoiceLeadSlotMidi, which
 * clamps every note to 0-127. Note labels are spelled from the chord's written root letter, one
 * spelling per pitch class. The lowest note may then be relabelled with a slash bass taken from
 * the written slash token or from the key.
 */
#include "tonquill/voicing/progression/slot_voicing.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tonquill/theory/letter_arithmetic.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/voicing_midi.hpp"

namespace tonquill {

namespace {

// The value is clamped in 64 bits, so large offsets saturate at 0 or 127 instead of wrapping.
int clampMidi(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, 127)); }

void addClamped(std::vector<int>& midi, std::int64_t semitones) {
    for (int& m : midi) m = clampMidi(std::int64_t{m} + semitones);
}

bool startsWithLetter(std::string const& token) { return leadingLetterIndex(token) >= 0; }

// The chord interval that lands on pc, in stored order; else pc's distance above the root.
std::int64_t intervalForPitchClass(Chord const& chord, int pc) {
    // The first stored interval that matches wins; for C7, pitch class 10 gives interval 10.
    for (int const iv : chord.quality.intervals) {
        if (pitchClassOfSemitones(std::int64_t{chord.root} + iv) == pc) return iv;
    }
    // For a pitch class outside the chord, such as D over C, the result is its distance above the
    // root, here 2.
    return pitchClassOfSemitones(std::int64_t{pc} - chord.root);
}

// A note label held without the heap: a letter and at most six accidentals.
struct ToneLabel {
    // The text is not null-terminated; size gives the length, and 0 marks a pitch class not yet
    // spelled.
    std::array<char, 7> text;
    std::uint8_t size;
};

// letterWithAccidentals, then simplifyAccidentalNoteName when asked; a bare letter has nothing to simplify.
ToneLabel toneLabel(int letter, int accidentals, bool simplify) {
    ToneLabel label{};
    if (simplify && accidentals != 0) {
        std::string const name = simplifyAccidentalNoteName(letterWithAccidentals(letter, accidentals));
        // A simplified name longer than seven characters is cut to seven.
        label.size = static_cast<std::uint8_t>(std::min(name.size(), label.text.size()));
        std::copy_n(name.begin(), label.size, label.text.begin());
        return label;
    }
    label.text[0] = letterText(letter)[0];
    char const mark = accidentals > 0 ? '#' : 'b';
    int const count = accidentals > 0 ? accidentals : -accidentals;  // folded: at most 6
    for (int k = 0; k < count; ++k) label.text[static_cast<std::size_t>(1 + k)] = mark;
    label.size = static_cast<std::uint8_t>(1 + count);
    return label;
}

}  // namespace

std::vector<int> voiceChordToDisplayMidi(Chord const& chord, VoicingStyle style, int octave,
                                         VoicingOptions const& options, int semitoneTranspose) {
    // C++ % keeps the sign, so a transposition of 14 gives r = 2 and -14 gives r = -2, which moves
    // the notes down by 2.
    int const r = semitoneTranspose % 12;
    std::vector<int> midi = Voicing::generate(transposeChordDown(chord, r), style, octave, options).toMidi();
    if (r != 0) addClamped(midi, r);
    return midi;
}

// Computed in 64 bits, so octave 4 gives 12, and octaves beyond int range saturate instead of
// overflowing.
int autoVoiceLeadingRenderShiftSemitones(VoicingStyle /*style*/, int octave) {
    std::int64_t const shift = std::int64_t{octave} * 12 - 36;
    return static_cast<int>(std::clamp<std::int64_t>(shift, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::vector<int> renderVoiceLeadSlotMidi(std::vector<int> notes, VoiceLeadSlot const& slot, int semitoneTranspose,
                                         bool manual) {
    // An empty list comes back unchanged, which also keeps front() below from being reached on
    // nothing.
    if (notes.empty()) return notes;
    if (manual && !slot.manualMidi.empty()) {
        // The slot's own notes: absolute, in the user's order, only transposed.
        addClamped(notes, semitoneTranspose);
        return notes;
    }
    // Exact shift (12 * octave - 36 fits 64 bits for every int octave), then one clamp per step.
    std::int64_t const shift = std::int64_t{slot.octave} * 12 - 36;
    // From the header's example, {55, 48, 52} at octave 5 is shifted by 24 to {79, 72, 76} and
    // then sorted to {72, 76, 79}.
    addClamped(notes, shift);
    if (semitoneTranspose != 0) addClamped(notes, semitoneTranspose);
    std::sort(notes.begin(), notes.end());
    if (slot.options.dropBass) {
        // The lowest note drops an octave, with a floor of 0: 40 becomes 28, and any note below 12
        // becomes 0.
        notes.front() = std::max(notes.front(), 12) - 12;
        std::sort(notes.begin(), notes.end());
    }
    return notes;
}

std::vector<int> renderVoiceLeadSlotDisplayMidi(std::span<int const> midi, VoiceLeadSlot const& slot, bool manual) {
    return renderVoiceLeadSlotMidi(std::vector<int>(midi.begin(), midi.end()), slot, 0, manual);
}

std::vector<int> renderVoiceLeadSlotOutputMidi(std::span<int const> midi, VoiceLeadSlot const& slot,
                                               int semitoneTranspose, bool manual) {
    return renderVoiceLeadSlotMidi(std::vector<int>(midi.begin(), midi.end()), slot, semitoneTranspose, manual);
}

VoicingDisplayMetadata buildVoicingDisplayMetadata(Chord const& chord, RomanAnalysisKey const& key,
                                                   bool simplifyAccidentals, std::vector<int> const& midi) {
    // An empty list has no lowest note, so it is refused before min_element is called.
    if (midi.empty()) throw std::runtime_error("Cannot build voicing display metadata without MIDI notes");

    int const lowest = *std::min_element(midi.begin(), midi.end());
    int const lowestPc = pitchClassOfSemitones(lowest);
    int const rootPc = pitchClassOfSemitones(chord.root);
    VoicingDisplayMetadata result;

    // Only the root's written letter matters below: its accidentals never change a tone's letter.
    int const rootLetter = leadingLetterIndex(chord.text);
    if (rootLetter < 0) throw std::runtime_error("Voicing display metadata requires a valid chord root token");

    std::optional<std::string> slashLabel;
    // A slash label is needed only when the lowest note's pitch class differs from the root's.
    if (lowestPc != rootPc) {
        if (chord.bass) {
            std::string const slashToken = extractSlashBassSpellingToken(chord.text);
            if (!startsWithLetter(slashToken)) {
                throw std::runtime_error(
                    "Voicing display metadata requires a valid slash-bass token for explicit slash chords");
            }
            // The letter the user wrote after the slash, never simplified.
            slashLabel = spellPitchClassOnLetter(static_cast<PitchClass>(lowestPc), slashToken);
        } else {
            // With no written slash, the bass is named from the key, and that name is both the
            // label and the reported slashBass.
            auto name = renderDerivedNoteNameForKey(static_cast<PitchClass>(lowestPc), key, simplifyAccidentals,
                                                    std::nullopt);
            if (!name || name->empty()) throw std::runtime_error("Could not derive key-context slash-bass spelling");
            slashLabel = *name;
            result.slashBass = std::move(*name);
        }
    }

    bool const diminishedSeventh = chord.quality.symbol.starts_with("dim");
    auto& labels = result.noteLabels.get_ref<nlohmann::json::array_t&>();
    labels.reserve(midi.size());
    // Each pitch class is spelled once: voicings double their tones. A label is never empty.
    std::array<ToneLabel, 12> spelled{};
    for (int const m : midi) {
        int const pc = pitchClassOfSemitones(m);
        ToneLabel& label = spelled[static_cast<std::size_t>(pc)];
        if (label.size == 0) {
            int const letter =
                (rootLetter + letterStepsAboveRoot(intervalForPitchClass(chord, pc), diminishedSeventh)) % 7;
            // The accidentals are the folded gap between the pitch class and the letter's natural
            // one. Letter G (natural 7) over pitch class 6 gives -1, one flat, so the label is Gb.
            label = toneLabel(letter, foldSemitoneDifference(pc - naturalPitchClassOfLetter(letter)),
                              simplifyAccidentals);
        }
        labels.emplace_back(std::string_view(label.text.data(), label.size));
    }

    if (lowestPc != rootPc && slashLabel) {
        // Only the first occurrence of the lowest note takes the slash label, replacing its
        // chord-tone spelling.
        auto const at = std::find(midi.begin(), midi.end(), lowest);
        auto const index = static_cast<std::size_t>(at - midi.begin());
        if (at == midi.end() || index >= result.noteLabels.size()) {
            throw std::runtime_error("Could not align slash bass with voicing note labels");
        }
        result.noteLabels[index] = *slashLabel;
    }
    return result;
}

}  // namespace tonquill
