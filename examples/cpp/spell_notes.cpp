// examples/cpp/spell_notes.cpp: a voicing's notes named in a key. pitchClassName knows no key or
// chord; chordToneNoteName names each note on its letter above the chord's root. A key found by
// detection is only a pitch class: its name, and the notes of a key with two usual names (Gb or
// F# major), take flats or sharps from the chart's own spelling; a chord whose root is written
// with an accidental keeps that accidental.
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

// A root's own accidental: flats for "b", sharps for "#", none for a plain letter.
std::optional<bool> rootPrefersFlats(char const* symbol) {
    std::string const root = tonquill::extractRootSpellingToken(symbol);
    if (root.find('b') != std::string::npos) return true;
    if (root.find('#') != std::string::npos) return false;
    return std::nullopt;
}

// The chart's own accidentals: those of its first root with one; none when every root is a plain
// letter (then the key's usual choice, Key::useFlats).
std::optional<bool> chartPrefersFlats(std::vector<char const*> const& chart) {
    for (char const* symbol : chart) {
        if (std::optional<bool> const flats = rootPrefersFlats(symbol)) return flats;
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

std::vector<int> closed(char const* symbol) {
    return tonquill::Voicing::generate(*tonquill::Chord::parse(symbol), tonquill::VoicingStyle::Closed, 4, {}).toMidi();
}

// A chord of a chart named chord by chord: on its root's own accidental when it has one (a Bb7
// stays Bb D F Ab in a chart of sharps), else on the chart's choice.
std::string chordNotes(char const* symbol, tonquill::Key const& key, std::optional<bool> chartFlats) {
    std::optional<bool> const own = rootPrefersFlats(symbol);
    return named(closed(symbol), key, chordLike(symbol), own ? own : chartFlats);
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
    // without the chart's choice a Gb-major chart's Gbmaj7 comes out F# A# C# E#. A plain-letter
    // root takes the chart's choice: its Fm7b5 is F Ab Cb Eb.
    std::vector<char const*> const gFlatChart{"Gbmaj7", "Ebm7", "Abm7", "Db7", "Fm7b5"};
    tonquill::Key const gFlat = detect(gFlatChart);  // tonic 6, major
    std::optional<bool> const gFlatFlats = chartPrefersFlats(gFlatChart);
    std::string const gFlatKey(tonquill::pitchClassName(gFlat.tonic, gFlatFlats.value_or(gFlat.useFlats())));
    std::string const asCharted = chordNotes("Gbmaj7", gFlat, gFlatFlats);
    std::string const halfDiminished = chordNotes("Fm7b5", gFlat, gFlatFlats);
    std::string const byKeyAlone = named(closed("Gbmaj7"), gFlat, chordLike("Gbmaj7"), std::nullopt);
    std::cout << gFlatKey << ": " << asCharted << "| " << halfDiminished << '\n'
              << "by the key alone: " << byKeyAlone << '\n';
    // Gb: Gb Bb Db F | F Ab Cb Eb, then by the key alone: F# A# C# E#

    // A chart of sharps with a chord written in flats: the tritone substitute Bb7 of an A-major
    // chart. One choice for the whole chart would make it A# C## E# G#.
    std::vector<char const*> const aChart{"Amaj7", "F#m7", "Bm7", "Bb7"};
    tonquill::Key const aMajor = detect(aChart);
    std::optional<bool> const aFlats = chartPrefersFlats(aChart);  // sharps, from F#m7
    std::string aLine(tonquill::pitchClassName(aMajor.tonic, aFlats.value_or(aMajor.useFlats())));
    for (std::size_t i = 0; i < aChart.size(); ++i) {
        aLine += (i == 0 ? ": " : "| ") + chordNotes(aChart[i], aMajor, aFlats);
    }
    std::string const oneChoice = named(closed("Bb7"), aMajor, chordLike("Bb7"), aFlats);
    std::cout << aLine << '\n' << "one choice for the chart: " << oneChoice << '\n';
    // A: A C# E G# | F# A C# E | B D F# A | Bb D F Ab, then one choice for the chart: A# C## E# G#

    return byPitchClass == "D A C Eb Gb " && inKey == "D A C Eb F# " && analysis.rootSpelling == "Eb" &&
                   spelled->spelledSymbol == "Bb7" && misspelled->spelledSymbol == "A#7" && gFlat.tonic == 6 &&
                   gFlat.mode == tonquill::Mode::Major && gFlatKey == "Gb" && asCharted == "Gb Bb Db F " &&
                   byKeyAlone == "F# A# C# E# " && halfDiminished == "F Ab Cb Eb " && aMajor.tonic == 9 &&
                   aMajor.mode == tonquill::Mode::Major &&
                   aLine == "A: A C# E G# | F# A C# E | B D F# A | Bb D F Ab " && oneChoice == "A# C## E# G# "
               ? 0
               : 1;
}
