/*
 * Converts one Harte chord label into a chord symbol that the chord parser accepts. The root
 * before ":" must read as a pitch class. The shorthand is looked up in kHarteQualities first whole
 * and then by its part before "(", and a bass degree after "/" becomes a bass note spelled on the
 * letter the interval implies. A label with no ":" is read as a major triad. Any unreadable part,
 * or a final symbol that Chord::parse rejects, yields nothing.
 */
#include "corpus/harte_chord.hpp"

#include <array>
#include <utility>

#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/key_context_spelling.hpp"

namespace tonquill::corpus_tool {
namespace {

// Harte shorthand (with its parenthesised extensions) to a chord-symbol quality. Longer forms
// come first; a shorthand missing here is read by its part before "(".
constexpr std::array<std::pair<std::string_view, std::string_view>, 52> kHarteQualities{{
    {"maj", ""},           {"min", "m"},           {"7", "7"},
    {"maj7", "maj7"},      {"min7", "m7"},         {"hdim7", "m7b5"},
    {"dim", "dim"},        {"dim7", "dim7"},       {"aug", "aug"},
    {"sus4", "sus4"},      {"sus2", "sus2"},       {"5", "5"},
    {"maj6", "6"},         {"min6", "m6"},         {"9", "9"},
    {"maj9", "maj9"},      {"min9", "m9"},         {"11", "11"},
    {"13", "13"},          {"min11", "m11"},       {"minmaj7", "mM7"},
    {"maj13", "maj13"},    {"min13", "m13"},       {"maj(9)", "add9"},
    {"min(9)", "madd9"},   {"sus4(b7,9)", "9sus4"}, {"sus4(b7)", "7sus4"},
    {"7(#9)", "7#9"},      {"7(b9)", "7b9"},       {"maj6(9)", "69"},
    {"aug(b7)", "7#5"},    {"min7(11)", "m11"},    {"sus4(b7,9,13)", "13sus4"},
    {"7(#11)", "7#11"},    {"7(b13)", "7b13"},     {"maj7(#11)", "maj7#11"},
    {"sus4(9)", "sus4"},   {"sus2(b7)", "7sus4"},  {"5(b7)", "5"},
    {"1", "5"},            {"1(b3)", "m"},         {"1(3)", ""},
    {"1(b3,b7)", "m7"},    {"1(b7)", "7"},         {"1(b3,b7,11,9)", "m11"},
    {"1(b5,b7,3)", "7b5"}, {"min7(b13)", "m7"},    {"maj9(13,#11)", "maj9"},
    {"9(13,#11)", "13#11"}, {"7(b9,b13)", "7b9b13"}, {"maj6(b7)", "7"},
    {"min(11)", "m"},
}};

std::optional<std::string_view> qualityFor(std::string_view shorthand) {
    for (auto const& [harte, quality] : kHarteQualities) {
        if (harte == shorthand) return quality;
    }
    return std::nullopt;
}

// Semitones and letter steps of a Harte bass degree ("3", "b7", "#4", "9").
std::optional<std::pair<int, int>> bassDegree(std::string_view text) {
    int shift = 0;
    while (!text.empty() && (text.front() == 'b' || text.front() == '#')) {
        shift += text.front() == 'b' ? -1 : 1;
        text.remove_prefix(1);
    }
    // A degree is one or two digits after any run of 'b' or '#'; each 'b' lowers it by a semitone
    // and each '#' raises it by one.
    if (text.empty() || text.size() > 2) return std::nullopt;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    // Only degrees 1 to 13 pass. Degrees 8 to 13 fold down an octave through the modulo 7 step.
    if (number < 1 || number > 13) return std::nullopt;
    constexpr std::array<int, 7> kMajorSteps{0, 2, 4, 5, 7, 9, 11};
    // Worked values: "b7" gives step 6 and 11 - 1 = 10 semitones; "9" gives step 1 and 2
    // semitones; "3" gives step 2 and 4 semitones.
    int const step = (number - 1) % 7;
    return std::pair{kMajorSteps[static_cast<std::size_t>(step)] + shift, step};
}

}  // namespace

std::optional<std::string> harteToChordSymbol(std::string_view harte) {
    std::size_t const colon = harte.find(':');
    std::string_view const root = harte.substr(0, colon);
    auto const rootPc = parsePitchClass(root);
    if (!rootPc) return std::nullopt;

    // A label without a colon, such as "C", is read with the shorthand "maj".
    std::string_view rest = colon == std::string_view::npos ? std::string_view("maj") : harte.substr(colon + 1);
    std::string_view bass;
    if (std::size_t const slash = rest.find('/'); slash != std::string_view::npos) {
        bass = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    auto quality = qualityFor(rest);
    // Fallback to the part before "(": "maj7(9)" is not in the table, so it is read as "maj7" and
    // its extension is dropped.
    if (!quality) quality = qualityFor(rest.substr(0, rest.find('(')));
    if (!quality) return std::nullopt;

    std::string symbol(root);
    symbol += *quality;
    if (!bass.empty()) {
        auto const degree = bassDegree(bass);
        if (!degree) return std::nullopt;
        // A bass a whole number of octaves above the root adds no slash, so "C:maj/1" and
        // "C:maj/8" both give "C".
        if (degree->first % 12 != 0) {
            constexpr std::string_view kLetters = "CDEFGAB";
            // The bass letter is counted in letter steps from the root letter, so the bass is
            // spelled as the interval reads. For "G:7/3", G is at index 4 and two steps on gives
            // B, while 7 + 4 = 11 is the pitch class spelled on that letter.
            std::size_t const rootLetter = kLetters.find(root.front());
            char const letter = kLetters[(rootLetter + static_cast<std::size_t>(degree->second)) % 7];
            // Adding 24 keeps the sum non-negative before % 12 when a flattened degree makes the
            // offset negative, e.g. root C with "b1" gives -1.
            auto const bassPc = static_cast<PitchClass>((*rootPc + degree->first + 24) % 12);
            symbol += '/';
            symbol += spellPitchClassOnLetter(bassPc, std::string_view(&letter, 1));
        }
    }
    // The assembled symbol must parse, so callers only ever receive symbols the chord parser
    // accepts.
    if (!Chord::parse(symbol)) return std::nullopt;
    return symbol;
}

}  // namespace tonquill::corpus_tool
