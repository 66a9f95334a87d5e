// examples/cpp/spell_notes.cpp: a voicing's notes named in a key. pitchClassName knows no key or
// chord; chordToneNoteName names each note on its letter above the chord's root. A key found by
// detection is only a pitch class: its name, and the notes of a key with two usual names (Gb or
// F# major), take flats or sharps from the chart's own spelling; a chord whose root is written
// with an accidental keeps that accidental. A slash bass that is no tone of its chord is named in
// the key, as typed: chordToneNoteName would name it by its interval above the root.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/chord_quality.hpp"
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

// A note's own accidental: flats for "b", sharps for "#", none for a plain letter.
std::optional<bool> notePrefersFlats(std::string const& note) {
    if (note.find('b') != std::string::npos) return true;
    if (note.find('#') != std::string::npos) return false;
    return std::nullopt;
}

std::optional<bool> rootPrefersFlats(char const* symbol) {
    return notePrefersFlats(tonquill::extractRootSpellingToken(symbol));
}

// The chart's own accidentals: those of its first root with one; none when every root is a plain
// letter (then the key's usual choice, Key::useFlats).
std::optional<bool> chartPrefersFlats(std::vector<char const*> const& chart) {
    for (char const* symbol : chart) {
        if (std::optional<bool> const flats = rootPrefersFlats(symbol)) return flats;
    }
    return std::nullopt;
}

bool isChordTone(tonquill::ChordLike const& chord, tonquill::PitchClass pc) {
    for (int interval : tonquill::chordIntervalsCanonical(chord.quality)) {
        if (tonquill::pitchClassOfSemitones(chord.root + interval) == pc) return true;
    }
    return false;
}

// Each note on its letter above the chord's root; a slash bass that is no chord tone (the D of
// Ab/D, a tritone above the root: Ebb by its interval) named in the key with `bassFlats`.
std::string named(std::vector<int> const& notes, tonquill::Key const& key, tonquill::ChordLike const& chord,
                  std::optional<bool> preferFlats, std::optional<bool> bassFlats = std::nullopt) {
    std::string names;
    for (int note : notes) {
        auto const pc = static_cast<tonquill::PitchClass>(tonquill::pitchClassOfSemitones(note));
        bool const foreignBass = chord.bass == pc && !isChordTone(chord, pc);
        names += (foreignBass ? tonquill::chromaticNoteName(key, pc, bassFlats ? bassFlats : preferFlats)
                              : tonquill::chordToneNoteName(key, chord, pc, preferFlats)) +
                 ' ';
    }
    return names;
}

std::vector<int> closed(char const* symbol) {
    return tonquill::Voicing::generate(*tonquill::Chord::parse(symbol), tonquill::VoicingStyle::Closed, 4, {}).toMidi();
}

// A chord of a chart named chord by chord: on its root's own accidental when it has one (a Bb7
// stays Bb D F Ab in a chart of sharps), else on the chart's choice; its slash bass on the bass's
// own accidental (the F# of C/F#), else on the chord's choice.
std::string chordNotes(char const* symbol, tonquill::Key const& key, std::optional<bool> chartFlats) {
    std::optional<bool> const own = rootPrefersFlats(symbol);
    std::optional<bool> const chordFlats = own ? own : chartFlats;
    std::optional<bool> const bassOwn = notePrefersFlats(tonquill::extractSlashBassSpellingToken(symbol));
    return named(closed(symbol), key, chordLike(symbol), chordFlats, bassOwn ? bassOwn : chordFlats);
}

// A chart's key and its chords' notes: "A: A C# E G# | F# A C# E | ...".
std::string chartNotes(std::vector<char const*> const& chart) {
    tonquill::Key const key = detect(chart);
    std::optional<bool> const flats = chartPrefersFlats(chart);
    std::string line(tonquill::pitchClassName(key.tonic, flats.value_or(key.useFlats())));
    for (std::size_t i = 0; i < chart.size(); ++i) line += (i == 0 ? ": " : "| ") + chordNotes(chart[i], key, flats);
    return line;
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
    std::string const aLine = chartNotes(aChart);
    std::string const oneChoice = named(closed("Bb7"), aMajor, chordLike("Bb7"), aFlats);
    std::cout << aLine << '\n' << "one choice for the chart: " << oneChoice << '\n';
    // A: A C# E G# | F# A C# E | B D F# A | Bb D F Ab, then one choice for the chart: A# C## E# G#

    // A slash bass a tritone from the root is no chord tone: by its interval above the root,
    // chordToneNoteName names the D of Ab/D Ebb and the F# of C/F# Gb; named in the key, as typed,
    // they are D and F#.
    std::string const ebLine = chartNotes({"Ebmaj7", "Ab/D", "Gm7", "C7"});
    std::string const gLine = chartNotes({"Gmaj7", "C/F#", "Am7", "D7"});
    std::cout << ebLine << '\n' << gLine << '\n';
    // Eb: Eb G Bb D | D Ab C | G Bb D F | C E G Bb, then G: G B D F# | F# C E | A C E G | D F# A C

    // The parse keeps the text as typed: symbol() builds a new one from the parts.
    tonquill::Chord const typed = *tonquill::Chord::parse("Db/F");
    std::cout << typed.text << ", symbol(true): " << typed.symbol(true) << '\n';  // Db/F, symbol(true): Dbmaj/F

    return byPitchClass == "D A C Eb Gb " && inKey == "D A C Eb F# " && analysis.rootSpelling == "Eb" &&
                   spelled->spelledSymbol == "Bb7" && misspelled->spelledSymbol == "A#7" && gFlat.tonic == 6 &&
                   gFlat.mode == tonquill::Mode::Major && gFlatKey == "Gb" && asCharted == "Gb Bb Db F " &&
                   byKeyAlone == "F# A# C# E# " && halfDiminished == "F Ab Cb Eb " && aMajor.tonic == 9 &&
                   aMajor.mode == tonquill::Mode::Major &&
                   aLine == "A: A C# E G# | F# A C# E | B D F# A | Bb D F Ab " && oneChoice == "A# C## E# G# " &&
                   ebLine == "Eb: Eb G Bb D | D Ab C | G Bb D F | C E G Bb " &&
                   gLine == "G: G B D F# | F# C E | A C E G | D F# A C " &&
                   typed.text == "Db/F" && typed.symbol(true) == "Dbmaj/F"
               ? 0
               : 1;
}
