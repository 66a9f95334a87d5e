/*
 * Converts parsed chords into stored document chords spelled against a KeySection, guesses a key
 * from chords when autoKey is on, and keeps the text and log that mirror a progression's slots.
 * keyOfSection turns the section's text fields into a theory Key, which both the chord conversion
 * and the scale-degree lookup use. detectDocumentKey goes the other way and writes a detected Key
 * back as text that keyOfSection can read again. progressionTextFromSlots builds the input text
 * that appendProgressionLog records, and applyAutoVoicingRule sets isAutoVoiced across a slot
 * list.
 */
#include "tonquill/session/progression_spelling.hpp"

#include <array>
#include <memory>
#include <stdexcept>

#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// With the keep of size minus one in appendProgressionLog, the log holds at most this many entries
// after an append.
constexpr std::size_t kMaxProgressionLogEntries = 50;

// Only "minor" gives minor mode and any other text gives major; "melodic" counts only in minor,
// otherwise the scale is natural. An unparseable root throws.
Key keyOfSection(KeySection const& section) {
    auto const tonic = parsePitchClass(section.root);
    if (!tonic) throw std::runtime_error("Document key root is invalid");
    Key key;
    key.tonic = *tonic;
    key.mode = section.mode == "minor" ? Mode::Minor : Mode::Major;
    key.minorScaleType = key.mode == Mode::Minor && section.minorScaleType == "melodic" ? MinorScaleType::Melodic
                                                                                         : MinorScaleType::Natural;
    return key;
}

std::array<int, 7> const& scaleOf(Key const& key) {
    if (key.mode == Mode::Major) return kMajorScaleIntervals;
    return key.minorScaleType == MinorScaleType::Melodic ? kMelodicMinorScaleIntervals : kNaturalMinorScaleIntervals;
}

// Chooses between the flat and sharp tables in detectDocumentKey; for example, a major tonic 3
// takes kFlats and gives "Eb", and a major tonic 6 takes kSharps and gives "F#".
bool tonicUsesFlats(Key const& key) {
    int const t = key.tonic;
    if (key.mode == Mode::Major) return t == 1 || t == 3 || t == 5 || t == 8 || t == 10;
    return t == 0 || t == 2 || t == 3 || t == 5 || t == 7 || t == 10;
}

}  // namespace

DocumentChord documentChordFromChord(Chord const& chord, KeySection const& keySection) {
    // An invalid key root throws here, before any chord spelling.
    Key const key = keyOfSection(keySection);
    std::string const rootLetter = extractRootSpellingToken(chord.text);
    // The root is spelled on the letter written in the chord text; when that fails the result is
    // empty and the next line throws.
    std::string const root = spellPitchClassOnLetter(chord.root, rootLetter);
    if (root.empty()) throw std::runtime_error("Chord root spelling is invalid");
    // The symbol, root plus quality plus an optional "/bass", drives the Roman numeral and is then
    // stored.
    std::string symbol = root + chord.quality.symbol;
    std::optional<std::string> bass;
    if (chord.bass) {
        bass = spellPitchClassOnLetter(*chord.bass, extractSlashBassSpellingToken(chord.text));
        if (bass->empty()) throw std::runtime_error("Chord bass spelling is invalid");
        symbol += "/" + *bass;
    }
    DocumentChord stored;
    stored.original = chord.text;
    stored.root = root;
    stored.quality = chord.quality.symbol;
    stored.category = chordVariantFamily(chord.quality);
    stored.roman = deriveRomanNumeralForSymbol(symbol, RomanAnalysisKey{key, keySection.root});
    stored.symbol = std::move(symbol);
    // Example: tonic 7 and root 2 give (2 - 7 + 12) % 12 = 7; degree becomes the 1-based index of
    // the scale entry equal to 7, or stays 0 when the root is outside the scale.
    int const offset = (static_cast<int>(chord.root) - static_cast<int>(key.tonic) + 12) % 12;
    auto const& scale = scaleOf(key);
    int degree = 0;
    for (std::size_t i = 0; i < scale.size(); ++i) {
        if (scale[i] == offset) degree = static_cast<int>(i) + 1;
    }
    stored.degree = degree;
    stored.bassNote = std::move(bass);
    stored.intervals.assign(chord.quality.intervals.begin(), chord.quality.intervals.end());
    return stored;
}

void detectDocumentKey(KeySection& key, std::vector<Chord> const& chords) {
    // A manual key or an empty chord list leaves the key untouched.
    if (!key.autoKey || chords.empty()) return;
    std::vector<ChordLike> likes;
    likes.reserve(chords.size());
    for (auto const& chord : chords) likes.push_back({chord.root, chord.quality.symbol, chord.bass});
    Key const detected = Key::detect(likes);
    std::string spelling;
    // Prefers the spelling the user typed for a chord on the detected tonic; the first such chord
    // with a non-empty token wins.
    for (auto const& chord : chords) {
        if (chord.root != detected.tonic) continue;
        spelling = extractRootSpellingToken(chord.text);
        if (!spelling.empty()) break;
    }
    if (spelling.empty()) {
        static constexpr std::array<char const*, 12> kFlats{"C", "Db", "D", "Eb", "E", "F",
                                                            "Gb", "G", "Ab", "A", "Bb", "B"};
        static constexpr std::array<char const*, 12> kSharps{"C", "C#", "D", "D#", "E", "F",
                                                             "F#", "G", "G#", "A", "A#", "B"};
        // Fallback when no chord on the tonic gives a spelling.
        spelling = (tonicUsesFlats(detected) ? kFlats : kSharps)[detected.tonic % 12];
    }
    key.root = std::move(spelling);
    // Writes back the same text forms that keyOfSection reads.
    key.mode = detected.mode == Mode::Minor ? "minor" : "major";
    key.minorScaleType = detected.minorScaleType == MinorScaleType::Melodic ? "melodic" : "natural";
}

std::string progressionTextFromSlots(std::vector<DocumentSlot> const& slots) {
    std::string text;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i > 0) text += ' ';
        // Example: a chord C, a rest and a chord G give "C r G".
        text += slots[i].isRest ? std::string("r") : slots[i].chord.original;
    }
    return text;
}

void appendProgressionLog(ProjectDocument& document) {
    std::string const& text = document.progression->input;
    ProgressionLog const& old = *document.progressionLog;
    // Expects the document to have a log; empty input, or input equal to the last entry, leaves it
    // unchanged.
    if (text.empty() || (!old.empty() && old.back() == text)) return;
    auto log = std::make_shared<ProgressionLog>();
    // Example: with 50 old entries the last 49 are kept and the new text makes 50; a new log is
    // built because the old one is shared as const.
    std::size_t const keep = std::min(old.size(), kMaxProgressionLogEntries - 1);
    log->reserve(keep + 1);
    log->assign(old.end() - static_cast<std::ptrdiff_t>(keep), old.end());
    log->push_back(text);
    document.progressionLog = std::move(log);
}

void applyAutoVoicingRule(std::vector<DocumentSlot>& slots, bool autoVoiceLeading) {
    bool first = true;
    for (auto& slot : slots) {
        if (slot.isRest) continue;
        // The first chord slot is set to false, and rests are never touched.
        slot.isAutoVoiced = first ? false : autoVoiceLeading;
        first = false;
    }
}

}  // namespace tonquill
