// examples/cpp/spell_notes.cpp: a voicing's notes named in a key. pitchClassName knows no key or
// chord; chordToneNoteName names each note on its letter above the chord's root. A key found by
// detection is only a pitch class: its name, and the notes of a key with two usual names (Gb or
// F# major), take flats or sharps from the chart's own spelling.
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

tonquill::Key detect(std::vector<char const*> const& chart) {
    std::vector<tonquill::WeightedChordLike> chords;
    for (char const* symbol : chart) {
        tonquill::ChordLike const chord = chordLike(symbol);
        chords.push_back({chord.root, chord.quality, chord.bass, 1.0});
    }
    return tonquill::detectKeyDetailed(chords).key;
}

// The chart's own accidentals: flats when its first root with one is written with "b", sharps with
// "#"; none when every root is a plain letter (then the key's usual choice, Key::useFlats).
std::optional<bool> chartPrefersFlats(std::vector<char const*> const& chart) {
    for (char const* symbol : chart) {
        std::string const root = tonquill::extractRootSpellingToken(symbol);
        if (root.find('b') != std::string::npos) return true;
        if (root.find('#') != std::string::npos) return false;
    }
    return std::nullopt;
}

std::string named(std::vector<int> const& notes, tonquill::Key const& key, tonquill::ChordLike const& chord,
                  std::optional<bool> preferFlats) {
    std::string names;
    for (int note : notes) {
        auto const pc = static_cast<tonquill::PitchClass>(tonquill::pitchClassOfSemitones(note));
        names += tonquill::chordToneNoteName(key, chord, pc, preferFlats) + ' ';
    }
    return names;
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
    std::string byPitchClass;
    for (int note : notes) {
        auto const pc = static_cast<tonquill::PitchClass>(tonquill::pitchClassOfSemitones(note));
        byPitchClass += std::string(tonquill::pitchClassName(pc, true)) + ' ';
    }
    std::string const inKey = named(notes, gMinor, chordLike("D7b9"), std::nullopt);
    std::cout << byPitchClass << '\n' << inKey << '\n';  // D A C Eb Gb, then D A C Eb F#

    // A detected key holds only the tonic's pitch class: name its root as the chart does.
    std::vector<char const*> const chart{"Fm7", "Bb7", "Ebmaj7"};
    tonquill::Key const detected = detect(chart);  // Eb major
    bool const flats = chartPrefersFlats(chart).value_or(detected.useFlats());
    tonquill::RomanAnalysisKey const analysis{detected, std::string(tonquill::pitchClassName(detected.tonic, flats))};
    tonquill::RomanAnalysisKey const onSharps{detected, std::string(tonquill::pitchClassName(detected.tonic, false))};
    auto const spelled = tonquill::renderDerivedChordForKey(chordLike("Bb7"), analysis, false, std::nullopt, std::nullopt);
    auto const misspelled =
        tonquill::renderDerivedChordForKey(chordLike("Bb7"), onSharps, false, std::nullopt, std::nullopt);
    if (!spelled || !misspelled) return 1;
    std::cout << analysis.rootSpelling << ": " << spelled->spelledSymbol << ", " << onSharps.rootSpelling << ": "
              << misspelled->spelledSymbol << '\n';  // Eb: Bb7, D#: A#7

    // Gb and F# major are one key: the chart's spelling decides. Key::useFlats alone says F#, so
    // without the chart's choice a Gb-major chart's Gbmaj7 comes out F# A# C# E#.
    std::vector<char const*> const gFlatChart{"Gbmaj7", "Ebm7", "Abm7", "Db7"};
    tonquill::Key const gFlat = detect(gFlatChart);  // tonic 6, major
    std::optional<bool> const gFlatFlats = chartPrefersFlats(gFlatChart);
    std::vector<int> const gbmaj7 =
        tonquill::Voicing::generate(*tonquill::Chord::parse("Gbmaj7"), tonquill::VoicingStyle::Closed, 4, {}).toMidi();
    std::string const gFlatKey(tonquill::pitchClassName(gFlat.tonic, gFlatFlats.value_or(gFlat.useFlats())));
    std::string const asCharted = named(gbmaj7, gFlat, chordLike("Gbmaj7"), gFlatFlats);
    std::string const byKeyAlone = named(gbmaj7, gFlat, chordLike("Gbmaj7"), std::nullopt);
    std::cout << gFlatKey << ": " << asCharted << '\n' << "by the key alone: " << byKeyAlone << '\n';
    // Gb: Gb Bb Db F, then by the key alone: F# A# C# E#

    return byPitchClass == "D A C Eb Gb " && inKey == "D A C Eb F# " && analysis.rootSpelling == "Eb" &&
                   spelled->spelledSymbol == "Bb7" && misspelled->spelledSymbol == "A#7" && gFlat.tonic == 6 &&
                   gFlat.mode == tonquill::Mode::Major && gFlatKey == "Gb" && asCharted == "Gb Bb Db F " &&
                   byKeyAlone == "F# A# C# E# "
               ? 0
               : 1;
}
