// examples/cpp/spell_notes.cpp: a voicing's notes named in a key. pitchClassName knows no key or
// chord; chordToneNoteName names each note on its letter above the chord's root. A key found by
// detection names its own root with Key::useFlats before it can spell chords.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/key_detection.hpp"
#include "tonquill/theory/note_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/voicing/progression/auto_voice_leading.hpp"
#include "tonquill/voicing/voicing.hpp"
#include "tonquill/voicing/voicing_style.hpp"

namespace {
tonquill::ChordLike chordLike(char const* symbol) {
    tonquill::Chord const chord = *tonquill::Chord::parse(symbol);
    return {chord.root, chord.quality.symbol, chord.bass};
}
}  // namespace

int main() {
    std::vector<tonquill::VoiceLeadSlot> slots;
    for (char const* symbol : {"Am7b5", "D7b9", "Gm7"}) {
        tonquill::VoiceLeadSlot slot;
        slot.chord = *tonquill::Chord::parse(symbol);
        slot.style = tonquill::VoicingStyle::KennyBarron;
        slot.octave = 4;
        slots.push_back(slot);
    }
    std::vector<int> const notes = tonquill::optimizeVoiceLeading(slots, tonquill::AutoVoicingMode::Auto,
                                                                  /*allowBassChanges=*/false, nullptr)[1]
                                       .voicing.toMidi();

    // The D7b9 in G minor: by pitch class alone its third is Gb; on its letter above D it is F#.
    tonquill::Key const gMinor{7, tonquill::Mode::Minor, tonquill::MinorScaleType::Natural};
    tonquill::ChordLike const d7b9 = chordLike("D7b9");
    std::string byPitchClass;
    std::string inKey;
    for (int note : notes) {
        auto const pc = static_cast<tonquill::PitchClass>(tonquill::pitchClassOfSemitones(note));
        byPitchClass += std::string(tonquill::pitchClassName(pc, true)) + ' ';
        inKey += tonquill::chordToneNoteName(gMinor, d7b9, pc) + ' ';
    }
    std::cout << byPitchClass << '\n' << inKey << '\n';  // D A C Eb Gb, then D A C Eb F#

    // A detected key holds only the tonic's pitch class: name it with the key's own accidentals.
    std::vector<tonquill::WeightedChordLike> chords;
    for (char const* symbol : {"Fm7", "Bb7", "Ebmaj7"}) {
        tonquill::ChordLike const chord = chordLike(symbol);
        chords.push_back({chord.root, chord.quality, chord.bass, 1.0});
    }
    tonquill::Key const detected = tonquill::detectKeyDetailed(chords).key;  // Eb major
    tonquill::RomanAnalysisKey const analysis{
        detected, std::string(tonquill::pitchClassName(detected.tonic, detected.useFlats()))};
    tonquill::RomanAnalysisKey const onSharps{detected, std::string(tonquill::pitchClassName(detected.tonic, false))};
    auto const spelled = tonquill::renderDerivedChordForKey(chordLike("Bb7"), analysis, false, std::nullopt, std::nullopt);
    auto const misspelled =
        tonquill::renderDerivedChordForKey(chordLike("Bb7"), onSharps, false, std::nullopt, std::nullopt);
    if (!spelled || !misspelled) return 1;
    std::cout << analysis.rootSpelling << ": " << spelled->spelledSymbol << ", " << onSharps.rootSpelling << ": "
              << misspelled->spelledSymbol << '\n';  // Eb: Bb7, D#: A#7

    return byPitchClass == "D A C Eb Gb " && inKey == "D A C Eb F# " && analysis.rootSpelling == "Eb" &&
                   spelled->spelledSymbol == "Bb7" && misspelled->spelledSymbol == "A#7"
               ? 0
               : 1;
}
