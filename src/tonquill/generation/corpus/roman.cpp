#include "tonquill/generation/corpus/roman.hpp"

#include <cstdlib>
#include <stdexcept>

#include "tonquill/generation/corpus/chord_tone_letters.hpp"
#include "tonquill/generation/corpus/roman_tokens.hpp"
#include "tonquill/theory/key_context_spelling.hpp"
#include "tonquill/theory/roman_rendering.hpp"

namespace tonquill {

namespace {

std::string beforeSlash(std::string text) {
    auto const slash = text.find('/');
    if (slash != std::string::npos) text.resize(slash);
    return text;
}

int mod(int value, int m) { return ((value % m) + m) % m; }

int letterIndex(std::string_view name) {
    if (name.empty()) return -1;
    auto const found = kLetterNames.find(static_cast<char>(name.front() & ~0x20));
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

// Scale degree 0-6 of a numeral ("♭VII7" 6, "ii" 1); -1 when it has none.
int numeralDegree(std::string const& head) {
    std::string letters = romanNumeralLettersAfterAnyAccidental(head);
    for (char& ch : letters) ch = static_cast<char>(ch & ~0x20);
    static constexpr std::string_view kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII"};
    for (int i = 0; i < 7; ++i) {
        if (letters == kNumerals[i]) return i;
    }
    return -1;
}

// The letter a root is filed on. A major-type chord (an upper-case numeral) a semitone above the
// tonic is the flat second (B♭7♯11 in A minor, not A♯7♯11; the passing ♯i°7 keeps its sharp); any
// root a semitone below the tonic is the seventh degree, never the tonic's letter lowered.
int rootLetterForToken(std::string const& head, PitchClass root, Key const& key, int rootLetter, int tonicLetter) {
    if (rootLetter != tonicLetter) return rootLetter;
    int const rel = mod(root - key.tonic, 12);
    if (rel == 1 && romanNumeralLettersAfterAnyAccidental(head) == "I") return mod(tonicLetter + 1, 7);
    if (rel == 11) return mod(tonicLetter - 1, 7);
    return rootLetter;
}

// A slash bass outside the chord keeps the nearest degree, except that the semitone below the tonic
// is the seventh degree raised rather than the tonic lowered.
std::optional<DegreePlacement> placeForeignBass(RomanAnalysisKey const& key, PitchClass bass) {
    auto placement = placePitchClassInKey(key, bass, std::nullopt);
    if (placement && placement->degree == 0 && mod(bass - key.key.tonic, 12) == 11) {
        placement = DegreePlacement{6, alterationOnDegree(key.key, bass, 6)};
    }
    return placement;
}

}  // namespace

std::string corpusRomanForChord(Chord const& chord, Key key, std::string const& keyRootSpelling) {
    RomanAnalysisKey const analysisKey{key, keyRootSpelling};
    std::string const rootToken = extractRootSpellingToken(chord.text);
    int const tonicLetter = letterIndex(keyRootSpelling);
    std::string head = beforeSlash(deriveRomanNumeralForSymbol(chord.text, analysisKey));
    // The numeral of the chord with its root written on another letter (0-6 from C).
    auto const headWithRootOn = [&](int letter) {
        std::string const root =
            spellPitchClassOnLetter(chord.root, kLetterNames.substr(static_cast<std::size_t>(letter), 1));
        return beforeSlash(deriveRomanNumeralForSymbol(root + chord.text.substr(rootToken.size()), analysisKey));
    };
    // The root's letter is the one its numeral names, whatever the source wrote (D♭/A♭ in E is
    // VI/III, as C♯/G♯), so the bass letter below is counted from the letter the token shows.
    int const headDegree = numeralDegree(head);
    int rootLetter = tonicLetter >= 0 && headDegree >= 0 ? mod(tonicLetter + headDegree, 7) : letterIndex(rootToken);
    if (tonicLetter >= 0 && rootLetter >= 0) {
        int const filed = rootLetterForToken(head, chord.root, key, rootLetter, tonicLetter);
        if (filed != rootLetter) {
            head = headWithRootOn(filed);
            rootLetter = filed;
        }
    }
    if (!chord.bass || *chord.bass == chord.root) return head;

    // A chord tone in the bass goes on its own letter counted from the root's (E/G♯, C7/B♭), unless
    // that is two semitones off the scale there (B/F𝄪 for Bmaj7♯5/G); then, like a bass outside the
    // chord, the nearest degree.
    std::optional<std::string> bassName;
    auto const step = chordToneLetterStep(chord.quality, *chord.bass - chord.root);
    if (step && tonicLetter >= 0 && rootLetter >= 0) {
        int degree = mod(rootLetter - tonicLetter + *step, 7);
        std::string shiftedHead;
        if (degree == 0 && mod(*chord.bass - key.tonic, 12) == 11) {
            // A♭m/C♭ in C: the whole chord moves down a letter (G♯m/B) so the bass is the seventh degree.
            int const lower = mod(rootLetter - 1, 7);
            if (std::abs(alterationOnDegree(key, chord.root, mod(lower - tonicLetter, 7))) < 2) {
                shiftedHead = headWithRootOn(lower);
                degree = 6;
            } else {
                degree = -1;
            }
        }
        int const alteration = degree >= 0 ? alterationOnDegree(key, *chord.bass, degree) : 2;
        if (std::abs(alteration) < 2) {
            bassName = spellDegreeNoteName(analysisKey, degree, alteration);
            if (bassName && !shiftedHead.empty()) head = std::move(shiftedHead);
        }
    }
    if (!bassName) {
        auto const placement = placeForeignBass(analysisKey, *chord.bass);
        if (placement) bassName = spellDegreeNoteName(analysisKey, placement->degree, placement->alteration);
    }
    if (!bassName) throw std::runtime_error("Could not derive corpus Roman bass degree");
    return head + "/" + beforeSlash(deriveRomanNumeralForSymbol(*bassName, analysisKey));
}

}  // namespace tonquill
