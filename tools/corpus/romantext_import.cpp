/*
 * Reads RomanText analyses into SourceSong sections of chord symbols. importRomanText splits the
 * file into songs and skips any whose non-measure lines mention NC. It then walks the measure
 * lines word by word: a key word such as "F:" opens a new section when the key changes, and every
 * other word is turned by numeralChord into a chord symbol in the current key. numeralChord strips
 * bracketed parts and resolves an applied target to a local key. primaryChord then builds root,
 * quality and inversion bass from step over the major or natural minor scale, and spells them with
 * spellPitchClassOnLetter.
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "corpus/source_import.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"

namespace tonquill::corpus_tool {
namespace {

constexpr std::string_view kLetters = "CDEFGAB";
// Semitones above the tonic of each scale degree; the minor table is the natural minor scale.
constexpr std::array<int, 7> kMajorSteps{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinorSteps{0, 2, 3, 5, 7, 8, 10};

// A key as RomanText states it: tonic letter (index into CDEFGAB), tonic pitch class, mode.
struct TextKey {
    int letter = 0;
    int tonic = 0;
    bool minor = false;
};

struct Pitch {
    int letter = 0;
    int pc = 0;
};

Pitch step(TextKey const& key, int degree, int shift) {
    auto const& steps = key.minor ? kMinorSteps : kMajorSteps;
    // Wraps any degree into 0..6, so -1 becomes 6; the letter advances by the same count, which
    // keeps the spelling diatonic.
    int const d = ((degree % 7) + 7) % 7;
    // Example: key D (letter 1, tonic 2), degree 4, shift 0 gives letter 5 (A) and pc (2+7+24)%12
    // = 9. The +24 keeps the sum non-negative for negative shifts.
    return {(key.letter + d) % 7, (key.tonic + steps[static_cast<std::size_t>(d)] + shift + 24) % 12};
}

std::string spell(Pitch const& p) {
    char const letter = kLetters[static_cast<std::size_t>(p.letter)];
    // Spelling on a fixed letter keeps enharmonic pairs apart, so the same pitch class can come
    // out under different letters.
    return spellPitchClassOnLetter(static_cast<PitchClass>(p.pc), std::string_view(&letter, 1));
}

// "F:", "d:", "Bb:", "c#:", "B-:" -> the key; nothing for any other word.
std::optional<TextKey> keyChange(std::string_view word) {
    // A key word needs at least a letter and the closing colon.
    if (word.size() < 2 || word.back() != ':') return std::nullopt;
    word.remove_suffix(1);
    char const first = word.front();
    // The letter is matched case-insensitively; its case decides the mode further down.
    std::size_t const letter = kLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(first))));
    if (letter == std::string_view::npos) return std::nullopt;
    int shift = 0;
    // Every 'b' or '-' lowers by one and every '#' raises by one; any other character means the
    // word is not a key.
    for (char c : word.substr(1)) {
        if (c == 'b' || c == '-') {
            --shift;
        } else if (c == '#') {
            ++shift;
        } else {
            return std::nullopt;
        }
    }
    TextKey key;
    key.letter = static_cast<int>(letter);
    // Example: "Bb:" gives letter 6 and tonic (11-1+24)%12 = 10; "c#:" gives letter 0, tonic 1,
    // minor.
    key.tonic = (kMajorSteps[letter] + shift + 24) % 12;
    key.minor = std::islower(static_cast<unsigned char>(first)) != 0;
    return key;
}

struct Numeral {
    Pitch root;
    bool upper = false;
    // Lets the caller take the figure and quality that follow the numeral.
    std::size_t length = 0;  // bytes of accidentals and numeral
};

std::optional<Numeral> readNumeral(std::string_view text, TextKey const& key) {
    int shift = 0;
    std::size_t pos = 0;
    // Accidentals precede the numeral: '#' adds one, 'b' or '-' subtracts one.
    while (pos < text.size() && (text[pos] == 'b' || text[pos] == '-' || text[pos] == '#')) {
        shift += text[pos] == '#' ? 1 : -1;
        ++pos;
    }
    std::size_t const start = pos;
    while (pos < text.size() && (text[pos] == 'I' || text[pos] == 'V' || text[pos] == 'i' || text[pos] == 'v')) ++pos;
    static constexpr std::array<std::string_view, 7> kNumerals{"I", "II", "III", "IV", "V", "VI", "VII"};
    std::string upper(text.substr(start, pos - start));
    // Only the first letter's case decides upper, and the comparison below ignores case, so "Iv"
    // reads as an upper-case IV.
    bool const isUpper = !upper.empty() && std::isupper(static_cast<unsigned char>(upper.front()));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int degree = -1;
    // Needs an exact match, so a run such as "IIII" or an empty numeral gives no degree.
    for (std::size_t i = 0; i < kNumerals.size(); ++i) {
        if (kNumerals[i] == upper) degree = static_cast<int>(i);
    }
    if (degree < 0) return std::nullopt;
    // In minor, lower-case sixth and seventh degrees are the raised ones (vii°, the leading tone).
    bool const raised = key.minor && shift == 0 && !isUpper && (degree == 5 || degree == 6);
    // Example: in A minor, "vii" has degree 6, natural step 10 and the raise of 1, giving letter G
    // and pc (9+10+1+24)%12 = 8, that is G#.
    return Numeral{step(key, degree, shift + (raised ? 1 : 0)), isUpper, pos};
}

// The chord symbol of one numeral in a key; nothing when it cannot be read.
std::optional<std::string> numeralChord(std::string text, TextKey const& key);

std::optional<std::string> primaryChord(std::string_view text, TextKey const& key) {
    // Cadential six-four is the tonic in second inversion, in the case of the key's mode.
    if (text == "Cad64") return primaryChord(key.minor ? "i64" : "I64", key);
    if (text == "N" || text == "N6") return primaryChord(text == "N" ? "bII" : "bII6", key);
    // Augmented sixths, written as the dominant-shaped chord on the lowered sixth degree.
    if (text.starts_with("It") || text.starts_with("Ger") || text.starts_with("Fr")) {
        // Degree index 5 is the sixth; major keys lower it by one, while natural minor already has
        // it lowered. Example: in C major this gives Ab, so "Ger" yields "Ab7".
        Pitch const root = step(key, 5, key.minor ? 0 : -1);
        return spell(root) + (text.starts_with("Fr") ? "7b5" : "7");
    }
    auto const numeral = readNumeral(text, key);
    if (!numeral) return std::nullopt;
    std::string_view rest = text.substr(numeral->length);
    // Without a quality sign, an upper-case numeral reads major and a lower-case one reads minor.
    enum class Kind { Major, Minor, Diminished, HalfDiminished, Augmented } kind =
        numeral->upper ? Kind::Major : Kind::Minor;
    bool majorSeventh = false;
    // The diminished sign is either 'o' or a two-byte alternative; the half-diminished signs are
    // both two bytes, so two are always removed.
    if (rest.starts_with("o") || rest.starts_with("\xC2\xB0")) {
        kind = Kind::Diminished;
        rest.remove_prefix(rest.front() == 'o' ? 1 : 2);
    } else if (rest.starts_with("/o") || rest.starts_with("\xC3\xB8")) {
        kind = Kind::HalfDiminished;
        rest.remove_prefix(2);
    } else if (rest.starts_with("+")) {
        kind = Kind::Augmented;
        rest.remove_prefix(1);
    }
    // "M" after the quality asks for a major seventh.
    if (rest.starts_with("M")) {
        majorSeventh = true;
        rest.remove_prefix(1);
    }
    std::string figure;
    // Slashes inside the figure are skipped, so "6/5" reads as "65"; any other non-digit rejects
    // the word.
    for (char c : rest) {
        if (c == '/') continue;
        if (c < '0' || c > '9') return std::nullopt;
        figure += c;
    }
    static constexpr std::array<std::string_view, 11> kFigures{"", "6", "63", "64", "7", "65", "43", "42", "2", "9", "53"};
    if (std::find(kFigures.begin(), kFigures.end(), figure) == kFigures.end()) return std::nullopt;
    // Half-diminished is always a seventh chord, even without a figure.
    bool const seventh = figure == "7" || figure == "65" || figure == "43" || figure == "42" || figure == "2" ||
                         figure == "9" || kind == Kind::HalfDiminished;

    Pitch const root = numeral->root;
    int const third = (kind == Kind::Major || kind == Kind::Augmented) ? 4 : 3;
    int const fifth = kind == Kind::Diminished || kind == Kind::HalfDiminished ? 6 : kind == Kind::Augmented ? 8 : 7;
    int seventhInterval = 10;
    if (kind == Kind::Diminished) seventhInterval = 9;
    if (kind != Kind::Diminished && kind != Kind::HalfDiminished) {
        // The key's own seventh above the root, unless "M" asks for a major one.
        int const rootDegree = (root.letter - key.letter + 7) % 7;
        seventhInterval = (step(key, rootDegree + 6, 0).pc - root.pc + 12) % 12;
        if (majorSeventh) seventhInterval = 11;
        // Anything below a minor seventh is raised to one, so major, minor and augmented chords
        // never get a diminished seventh.
        if (seventhInterval < 10) seventhInterval = 10;
    }
    std::string quality;
    switch (kind) {
        case Kind::Major: quality = seventh ? (seventhInterval == 11 ? "maj7" : "7") : ""; break;
        case Kind::Minor: quality = seventh ? (seventhInterval == 11 ? "mM7" : "m7") : "m"; break;
        case Kind::Diminished: quality = seventh ? "dim7" : "dim"; break;
        case Kind::HalfDiminished: quality = "m7b5"; break;
        case Kind::Augmented: quality = seventh ? (seventhInterval == 11 ? "maj7#5" : "7#5") : "aug"; break;
    }
    // Figure 9 turns the three plain seventh qualities into their ninth forms; other qualities
    // keep their seventh symbol.
    if (figure == "9" && (quality == "7" || quality == "m7" || quality == "maj7")) {
        quality = quality == "7" ? "9" : quality == "m7" ? "m9" : "maj9";
    }
    std::string symbol = spell(root) + quality;
    std::optional<Pitch> bass;
    // Inversion basses sit a third, fifth or seventh above the root, three, five or seven letters
    // up. Example: "V65" in C major gives "G7" with bass letter 6 and pc 11, so "G7/B".
    if (figure == "6" || figure == "63" || figure == "65") bass = Pitch{(root.letter + 2) % 7, (root.pc + third) % 12};
    if (figure == "64" || figure == "43") bass = Pitch{(root.letter + 4) % 7, (root.pc + fifth) % 12};
    if (figure == "42" || figure == "2") bass = Pitch{(root.letter + 6) % 7, (root.pc + seventhInterval) % 12};
    if (bass) symbol += "/" + spell(*bass);
    // A symbol the chord parser cannot read is dropped instead of being passed on.
    if (!Chord::parse(symbol)) return std::nullopt;
    return symbol;
}

// Applied chords ("V7/V", "viio7/ii") are read in the key of the part after the slash.
std::optional<std::string> numeralChord(std::string text, TextKey const& key) {
    // Bracketed parts are erased; a '[' with no closing ']' erases everything to the end.
    for (std::size_t open = text.find('['); open != std::string::npos; open = text.find('[')) {
        std::size_t const close = text.find(']', open);
        text.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    for (std::size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1)) {
        // A slash between two digits belongs to a figure ("6/4"), and one before 'o' is
        // half-diminished; neither marks an applied chord.
        bool const figure = slash > 0 && slash + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[slash - 1])) &&
                            std::isdigit(static_cast<unsigned char>(text[slash + 1]));
        bool const halfDim = slash + 1 < text.size() && text[slash + 1] == 'o';
        if (figure || halfDim) continue;
        std::string const target = text.substr(slash + 1);
        // The target, read in the home key up to any further slash, gives the local tonic and, by
        // its case, the local mode.
        auto const targetNumeral = readNumeral(target.substr(0, target.find('/')), key);
        if (!targetNumeral) return std::nullopt;
        // Example: in C major "V7/V" has target V = G, upper case, so G major; "V7" in G then
        // gives D7.
        TextKey local{targetNumeral->root.letter, targetNumeral->root.pc, !targetNumeral->upper};
        if (target.find('/') != std::string::npos) {
            // Nested targets ("V/V/V"): read the target itself as an applied numeral first.
            auto const inner = numeralChord(target, key);
            auto const chord = inner ? Chord::parse(*inner) : std::nullopt;
            if (!chord) return std::nullopt;
            // For a nested target the local key comes from the inner chord symbol: the letter from
            // its first character, the mode from its quality.
            local = TextKey{static_cast<int>(kLetters.find(inner->front())), chord->root, chord->quality.isMinor()};
        }
        // Only the numeral before the first applied slash is built, in the local key.
        return primaryChord(std::string_view(text).substr(0, slash), local);
    }
    return primaryChord(text, key);
}

bool isMeasureLine(std::string_view line) {
    // Measure lines begin with 'm' and a digit; every other line is treated as header text.
    return line.size() >= 2 && line[0] == 'm' && std::isdigit(static_cast<unsigned char>(line[1]));
}

}  // namespace

std::vector<SourceSong> importRomanText(std::string_view text, ImportNotes& notes) {
    std::vector<SourceSong> songs;
    for (std::string_view songText : detail::splitSongs(text)) {
        ++notes.songsRead;
        auto const lines = detail::splitLines(songText);
        // The first line of a song is its "### " header; the four header bytes are dropped to
        // leave the name.
        std::string name(lines.front().substr(4));
        // Strips the 13-byte "/analysis.txt" suffix, so section ids carry the shorter name.
        if (name.ends_with("/analysis.txt")) name.resize(name.size() - 13);
        bool nonCommercial = false;
        for (std::string_view line : lines) {
            // NC anywhere in a non-measure line skips the whole song.
            if (!isMeasureLine(line) && line.find("NC") != std::string_view::npos) nonCommercial = true;
        }
        if (nonCommercial) {
            ++notes.songsSkipped;
            continue;
        }
        std::vector<SourceSong> sections;
        std::optional<TextKey> key;
        for (std::string_view line : lines) {
            // Lines holding " = " are skipped with the non-measure lines, and a "var" in the first
            // word skips the line too.
            if (!isMeasureLine(line) || line.find(" = ") != std::string_view::npos) continue;
            auto const words = detail::splitWords(line);
            if (words.empty() || words.front().find("var") != std::string_view::npos) continue;
            // Word 0 is the measure label, so reading starts at word 1.
            for (std::size_t i = 1; i < words.size(); ++i) {
                std::string_view const word = words[i];
                if (auto const change = keyChange(word)) {
                    // Repeating the current key opens no new section, so chords continue in the
                    // section already open.
                    if (!key || key->tonic != change->tonic || key->minor != change->minor || key->letter != change->letter) {
                        key = change;
                        SourceSong section;
                        char const letter = kLetters[static_cast<std::size_t>(key->letter)];
                        section.keyRoot = spellPitchClassOnLetter(static_cast<PitchClass>(key->tonic), std::string_view(&letter, 1));
                        section.mode = key->minor ? Mode::Minor : Mode::Major;
                        // Sections are numbered from 1 in the order they open, e.g. "name#2" for
                        // the second key.
                        section.id = name + "#" + std::to_string(sections.size() + 1);
                        sections.push_back(std::move(section));
                    }
                    continue;
                }
                // Beat markers ('b' followed by a digit) carry no chord.
                if (word.front() == 'b' && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1]))) continue;
                // Words with '|' and chords before the first key are skipped without counting as
                // dropped.
                if (word.find('|') != std::string_view::npos || !key) continue;
                if (auto chord = numeralChord(std::string(word), *key)) {
                    // A key is set only after a section has been pushed, so back() is the current
                    // key's section.
                    sections.back().chords.push_back(std::move(*chord));
                } else {
                    ++notes.chordsDropped;
                }
            }
        }
        bool any = false;
        for (auto& section : sections) {
            // Sections with fewer than two chords are left out; a song that keeps none counts as
            // skipped.
            if (section.chords.size() < 2) continue;
            songs.push_back(std::move(section));
            any = true;
        }
        if (!any) ++notes.songsSkipped;
    }
    return songs;
}

}  // namespace tonquill::corpus_tool
