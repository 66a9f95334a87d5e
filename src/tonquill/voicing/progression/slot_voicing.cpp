#include "tonquill/voicing/progression/slot_voicing.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/voicing_midi.hpp"

namespace tonquill {

namespace {

int clampMidi(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, 127)); }

void addClamped(std::vector<int>& midi, std::int64_t semitones) {
    for (int& m : midi) m = clampMidi(std::int64_t{m} + semitones);
}

int pitchClassOf(std::int64_t value) {
    auto const pc = value % 12;
    return static_cast<int>(pc < 0 ? pc + 12 : pc);
}

// Letter names a chord tone lies above the root letter, by its interval above the root.
int degreeStep(std::int64_t interval, bool diminishedSeventh) {
    switch (interval) {
        case 1: case 2: case 13: case 14: case 15: return 1;
        case 3: case 4: return 2;
        case 5: case 16: case 17: case 18: return 3;
        case 6: case 7: case 8: case 19: return 4;
        case 9: return diminishedSeventh ? 6 : 5;
        case 20: case 21: return 5;
        case 10: case 11: case 22: case 23: return 6;
        default: break;
    }
    static constexpr int kStepByClass[12] = {0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6};
    return kStepByClass[pitchClassOf(interval)];
}

// Index in C D E F G A B of an upper-cased letter; -1 for anything else.
int letterIndex(char c) {
    auto const upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto const at = kLetterNames.find(upper);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool startsWithLetter(std::string const& token) { return !token.empty() && letterIndex(token.front()) >= 0; }

// The chord interval that lands on pc, in stored order; else pc's distance above the root.
std::int64_t intervalForPitchClass(Chord const& chord, int pc) {
    for (int const iv : chord.quality.intervals) {
        if (pitchClassOf(std::int64_t{chord.root} + iv) == pc) return iv;
    }
    return pitchClassOf(std::int64_t{pc} - chord.root);
}

}  // namespace

std::vector<int> voiceChordToDisplayMidi(Chord const& chord, VoicingStyle style, int octave,
                                         VoicingOptions const& options, int semitoneTranspose) {
    int const r = semitoneTranspose % 12;
    std::vector<int> midi = Voicing::generate(transposeChordDown(chord, r), style, octave, options).toMidi();
    if (r != 0) addClamped(midi, r);
    return midi;
}

int autoVoiceLeadingRenderShiftSemitones(VoicingStyle /*style*/, int octave) {
    std::int64_t const shift = std::int64_t{octave} * 12 - 36;
    return static_cast<int>(std::clamp<std::int64_t>(shift, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::vector<int> renderVoiceLeadSlotMidi(std::vector<int> notes, VoiceLeadSlot const& slot, int semitoneTranspose,
                                         bool manual) {
    if (notes.empty()) return notes;
    if (manual && !slot.manualMidi.empty()) {
        // The slot's own notes: absolute, in the user's order, only transposed.
        addClamped(notes, semitoneTranspose);
        return notes;
    }
    // Exact shift (12 * octave - 36 fits 64 bits for every int octave), then one clamp per step.
    std::int64_t const shift = std::int64_t{slot.octave} * 12 - 36;
    addClamped(notes, shift);
    if (semitoneTranspose != 0) addClamped(notes, semitoneTranspose);
    std::sort(notes.begin(), notes.end());
    if (slot.options.dropBass) {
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
    if (midi.empty()) throw std::runtime_error("Cannot build voicing display metadata without MIDI notes");

    int const lowest = *std::min_element(midi.begin(), midi.end());
    int const lowestPc = pitchClassOf(lowest);
    int const rootPc = pitchClassOf(chord.root);
    VoicingDisplayMetadata result;

    std::string const rootToken = extractRootSpellingToken(chord.text);
    if (!startsWithLetter(rootToken)) {
        throw std::runtime_error("Voicing display metadata requires a valid chord root token");
    }
    std::string const rootName = spellPitchClassOnLetter(static_cast<PitchClass>(rootPc), rootToken);

    std::optional<std::string> slashLabel;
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
            auto name = renderDerivedNoteNameForKey(static_cast<PitchClass>(lowestPc), key, simplifyAccidentals,
                                                    std::nullopt);
            if (!name || name->empty()) throw std::runtime_error("Could not derive key-context slash-bass spelling");
            slashLabel = *name;
            result.slashBass = std::move(*name);
        }
    }

    bool const diminishedSeventh = chord.quality.symbol.starts_with("dim");
    result.noteLabels.get_ref<nlohmann::json::array_t&>().reserve(midi.size());
    for (int const m : midi) {
        int const pc = pitchClassOf(m);
        if (rootName.empty()) throw std::runtime_error("Cannot spell chord tone without root spelling");
        int const rootLetter = std::max(letterIndex(rootName.front()), 0);
        int const letter = (rootLetter + degreeStep(intervalForPitchClass(chord, pc), diminishedSeventh)) % 7;
        std::string label =
            spellPitchClassOnLetter(static_cast<PitchClass>(pc), kLetterNames.substr(static_cast<std::size_t>(letter), 1));
        if (simplifyAccidentals) label = simplifyAccidentalNoteName(label);
        result.noteLabels.push_back(std::move(label));
    }

    if (lowestPc != rootPc && slashLabel) {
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
