/*
 * Helpers for building chord suggestions in a key. makeSuggestion resolves the quality, renders a
 * spelling for the suggestion key, derives the Roman numeral from the spelled symbol, and marks
 * the chord diatonic through isChordDiatonicForSuggestions. That test checks the chord against
 * each scale degree's triad and seventh and, for natural minor only, falls back to accepting a
 * chord whose tones all lie in the scale. The remaining functions are text helpers: prefix
 * consumption, substring search, trimming a Roman display to accidentals, numeral and degree mark,
 * spelling a scale degree on its letter, and reading a root name off a chord symbol.
 */
#include "tonquill/generation/suggestions/building.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "tonquill/theory/diatonic_chords.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

// Canonical symbols the diatonic test admits at all.
constexpr std::array<std::string_view, 35> kDiatonicCandidateQualities{
    "m",    "+",    "-",    "6",    "69",   "m6",   "maj",  "dim",     "aug",  "m69",   "maj7",   "add9",
    "maj9", "madd9", "maj11", "maj13", "maj11add13", "m7", "m9", "m11", "m13", "m11add13", "7", "9",
    "11",   "13",   "11add13", "sus4", "7sus4", "9sus4", "13sus4", "m7b5", "ø", "mM7", "mM9"};

// This is a linear search over the short fixed lists used in this file.
template <std::size_t N>
bool oneOf(std::string_view text, std::array<std::string_view, N> const& list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Each extension is admitted only by its own seventh kind: a dominant-seventh degree also admits
// 9, 11, 13 and the sus forms, while a half-diminished degree admits only "m7b5" itself.
bool admittedBySeventh(std::string_view seventh, std::string_view q) {
    if (seventh == "7") return oneOf(q, std::array<std::string_view, 7>{"9", "11", "13", "11add13", "7sus4", "9sus4", "13sus4"});
    if (seventh == "m7") return oneOf(q, std::array<std::string_view, 4>{"m9", "m11", "m13", "m11add13"});
    if (seventh == "mM7") return oneOf(q, std::array<std::string_view, 4>{"mM9", "mM11", "mM13", "mM11add13"});
    if (seventh == "maj7") return oneOf(q, std::array<std::string_view, 4>{"maj9", "maj11", "maj13", "maj11add13"});
    if (seventh == "m7b5") return q == "m7b5";
    return false;
}

bool degreeAdmits(std::string const& triad, std::string const& seventh, std::string_view q) {
    // An empty triad quality is the major triad, and on such a degree both the empty symbol and
    // "maj" match it.
    if (triad.empty() && (q.empty() || q == "maj")) return true;
    // An exact match to the degree's triad or seventh quality admits the chord, whatever the
    // degree.
    if (q == triad || q == seventh) return true;
    if (triad.empty() && oneOf(q, std::array<std::string_view, 4>{"6", "69", "add9", "sus4"})) return true;
    if (triad == "m" && oneOf(q, std::array<std::string_view, 3>{"m6", "m69", "madd9"})) return true;
    // A diminished degree accepts only "m7b5" beyond its own triad, which matched above, and no
    // later test runs for it.
    if (triad == "dim") return q == "m7b5";
    return admittedBySeventh(seventh, q);
}

}  // namespace

RomanAnalysisKey suggestionAnalysisKey(SuggestionContext const& context) {
    // Every suggestion of one context is analysed against the same key and root spelling.
    return RomanAnalysisKey{context.key, context.keyRootSpelling};
}

std::string romanForChord(std::string const& chordText, SuggestionContext const& context) {
    return deriveRomanNumeralForSymbol(chordText, suggestionAnalysisKey(context));
}

std::optional<DerivedChordSpelling> renderSuggestionSymbol(PitchClass root, std::string const& quality,
                                                           SuggestionContext const& context,
                                                           std::optional<bool> preferFlats) {
    // No bass is passed, so a rendered suggestion is always in root position.
    return renderDerivedChordForKey(ChordLike{root, quality, std::nullopt}, suggestionAnalysisKey(context),
                                    context.simplifyAccidentals, preferFlats, std::nullopt);
}

std::optional<ChordSuggestion> makeSuggestion(PitchClass root, std::string const& quality,
                                              SuggestionCategory category, std::string label,
                                              SuggestionContext const& context, std::optional<PitchClass> targetRoot,
                                              std::string targetRoman, std::string targetQuality,
                                              std::uint8_t relationKind, std::optional<bool> preferFlats) {
    auto resolved = ChordQuality::fromSymbol(quality);
    // An unknown quality or a chord that cannot be rendered gives no suggestion at all, never a
    // partial one.
    if (!resolved) return std::nullopt;
    auto spelling = renderSuggestionSymbol(root, quality, context, preferFlats);
    if (!spelling) return std::nullopt;

    ChordSuggestion s;
    s.chord = Chord::fromParts(root, *resolved, std::nullopt, std::move(spelling->displaySymbol));
    // The numeral is derived from the spelled symbol before that string is moved into the
    // suggestion on the next line, so this order must stay.
    s.roman = romanForChord(spelling->spelledSymbol, context);
    s.spelledSymbol = std::move(spelling->spelledSymbol);
    s.category = category;
    s.label = std::move(label);
    s.isDiatonic = isChordDiatonicForSuggestions(s.chord, context.key);
    s.targetRoot = targetRoot;
    s.targetRoman = std::move(targetRoman);
    s.targetQuality = std::move(targetQuality);
    s.relationKind = relationKind;
    return s;
}

bool isChordDiatonicForSuggestions(Chord const& chord, Key const& key) {
    std::string const& q = chord.quality.symbol;
    // A non-empty symbol outside the candidate list is non-diatonic at once; the empty symbol
    // (plain major) goes on to the degree test.
    if (!q.empty() && !oneOf(q, kDiatonicCandidateQualities)) return false;
    // Only a degree whose triad root equals the chord's root is tested, against that degree's
    // triad and seventh qualities.
    for (int degree = 1; degree <= 7; ++degree) {
        auto const triad = key.diatonicChord(degree, false);
        if (triad.root != chord.root) continue;
        auto const seventh = key.diatonicChord(degree, true);
        if (degreeAdmits(triad.quality, seventh.quality, q)) return true;
    }
    // Only natural minor gets the scale-tone fallback; for any other key the degree test is final.
    if (key.mode != Mode::Minor || key.minorScaleType != MinorScaleType::Natural) return false;
    auto const inNaturalMinor = [&key](PitchClass pc) {
        // Adding 12 before the modulo keeps the step in 0..11 when pc lies below the tonic: with
        // tonic 9 and pc 2, (2 − 9 + 12) % 12 = 5.
        int const step = (pc - key.tonic + 12) % 12;
        return std::find(kNaturalMinorScaleIntervals.begin(), kNaturalMinorScaleIntervals.end(), step) !=
               kNaturalMinorScaleIntervals.end();
    };
    auto const tones = chord.pitchClasses();
    if (!std::all_of(tones.begin(), tones.end(), inNaturalMinor)) return false;
    // A slash bass must lie in the scale as well.
    return !chord.bass || inNaturalMinor(*chord.bass);
}

bool consumePrefix(std::string_view text, std::size_t& position, std::string_view prefix) {
    // position must not exceed text.size(). Within that range a tail shorter than the prefix
    // simply compares unequal.
    if (text.substr(position).substr(0, prefix.size()) != prefix) return false;
    position += prefix.size();
    return true;
}

bool containsAnySubstring(std::string_view text, std::vector<std::string_view> const& parts) {
    return std::any_of(parts.begin(), parts.end(), [text](std::string_view part) {
        // An empty part counts as found, so a list that holds "" always gives true.
        return part.empty() || text.find(part) != std::string_view::npos;
    });
}

std::string normalizeRomanDisplay(std::string const& roman) {
    std::string_view const text = roman;
    std::size_t position = 0;
    // Items are consumed repeatedly, in any order, until none of them matches at the current
    // position.
    auto const consumeRun = [&](std::initializer_list<std::string_view> items) {
        bool more = true;
        while (more) {
            more = false;
            for (auto const item : items) {
                if (consumePrefix(text, position, item)) {
                    more = true;
                    break;
                }
            }
        }
    };
    // The three runs go in order (accidentals, numeral letters, degree marks), so "bVIIo7" becomes
    // "bVIIo" and "ii7" becomes "ii".
    consumeRun({"b", "#", "♭", "♯"});
    consumeRun({"I", "V", "i", "v"});
    consumeRun({"o", "+", "°", "ø"});
    // When nothing was consumed, the input comes back whole instead of as an empty string.
    if (position == 0) return roman;
    return roman.substr(0, position);
}

std::optional<std::string> spellRootByLetter(RomanAnalysisKey const& key, int degree) {
    if (degree < 1 || degree > 7 || key.rootSpelling.empty()) return std::nullopt;
    // The upper-cased first letter of the key's root spelling anchors the letter count, so degree
    // n takes the letter n − 1 steps further on, wrapping after 7.
    char const letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key.rootSpelling[0])));
    auto const letterIndex = kLetterNames.find(letter);
    if (letterIndex == std::string_view::npos) return std::nullopt;
    char const degreeLetter = kLetterNames[(letterIndex + static_cast<std::size_t>(degree) - 1) % 7];
    auto const& scale = key.key.scaleIntervals();
    // The scale fixes the pitch class and the letter fixes the name, and spellPitchClassOnLetter
    // joins the two into the accidental.
    auto const pc = static_cast<PitchClass>((key.key.tonic + scale[static_cast<std::size_t>(degree - 1)]) % 12);
    return spellPitchClassOnLetter(pc, std::string_view(&degreeLetter, 1));
}

std::string rootNameOfSymbol(std::string_view symbol) {
    if (symbol.empty()) return {};
    char const letter = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
    // Only a leading letter A to G, in either case, names a root; anything else gives an empty
    // name.
    if (letter < 'A' || letter > 'G') return {};
    std::string name(1, letter);
    if (symbol.size() >= 2 && (symbol[1] == 'b' || symbol[1] == '#')) {
        // Only a run of the same accidental is copied: "Bbb7" gives "Bbb", while "Bb#" stops after
        // "Bb".
        for (std::size_t i = 1; i < symbol.size() && symbol[i] == symbol[1]; ++i) name += symbol[i];
    }
    return name;
}

}  // namespace tonquill
