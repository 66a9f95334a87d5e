/*
 * Turns a Roman numeral token into a chord in a key in two passes. parseRomanNumeralToken reads
 * the head's accidentals and numeral, and romanDegreePitchClass places that degree on the key's
 * scale. The rest of the head (marker and suffix) becomes quality text that
 * ChordQuality::fromSymbol must accept. Text after the first slash goes through the same head
 * reader but must be consumed entirely. The spelling preference reuses that reader without
 * building a chord.
 */
#include "tonquill/theory/roman_numeral_parse.hpp"

#include <array>
#include <limits>
#include <utility>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/diatonic_chords.hpp"
#include "tonquill/theory/music_glyphs.hpp"
#include "tonquill/theory/quality_merge.hpp"

namespace tonquill {
namespace {

// Exact lookup of the numeral run. Mixed-case runs such as "Iv" and overlong runs such as "IVI"
// find no entry.
constexpr std::array<std::pair<std::string_view, int>, 14> kRomanNumeralDegrees{{
    {"I", 1}, {"II", 2}, {"III", 3}, {"IV", 4}, {"V", 5}, {"VI", 6}, {"VII", 7},
    {"i", 1}, {"ii", 2}, {"iii", 3}, {"iv", 4}, {"v", 5}, {"vi", 6}, {"vii", 7},
}};

int numeralDegree(std::string_view run) {
    for (auto const& [text, degree] : kRomanNumeralDegrees) {
        if (text == run) return degree;
    }
    // Zero means no numeral; parseRomanNumeralToken turns it into a failed parse.
    return 0;
}

bool isNumeralLetter(char c) { return c == 'I' || c == 'V' || c == 'i' || c == 'v'; }

// Keeps sign and value modulo 12 when a sum of signs outgrows 32 bits (only multi-GiB tokens).
std::int32_t foldAccidental(std::int64_t sum) {
    if (sum >= std::numeric_limits<std::int32_t>::min() && sum <= std::numeric_limits<std::int32_t>::max()) {
        return static_cast<std::int32_t>(sum);
    }
    // Inside 32 bits the sum is kept exactly. Beyond that, sum % 12 truncates toward zero so the
    // sign survives, and the added ±12 keeps the value congruent. For example, 2147483648 gives 8
    // + 12 = 20, which romanDegreePitchClass reduces to the same shift of 8.
    return static_cast<std::int32_t>(sum % 12 + (sum > 0 ? 12 : -12));
}

struct SplitToken {
    std::string_view head;
    std::string_view bass;
};

SplitToken splitAtSlash(std::string_view token) {
    // Only the first slash splits. In "V/V/I" the bass part is "V/I", which the full-length bass
    // check in parseExtendedRomanDetailed rejects.
    std::size_t const slash = token.find('/');
    if (slash == std::string_view::npos) return {token, {}};
    return {token.substr(0, slash), token.substr(slash + 1)};
}

enum class Marker { None, Diminished, HalfDiminished, Augmented };

// The quality text a head spells, or nothing when the half-diminished marker has no 7 or 9 after it.
std::optional<std::string> headQualityText(Marker marker, bool upperCase, std::string_view suffix) {
    switch (marker) {
        case Marker::Diminished: return "dim" + std::string(suffix);
        case Marker::Augmented: return "aug" + std::string(suffix);
        case Marker::HalfDiminished:
            // A bare half-diminished marker means the seventh chord: "viiø" and "viiø7" both give
            // "m7b5", and "viiø9" gives "m9b5". Any other following text, such as "ø11", fails.
            if (suffix.empty()) return std::string("m7b5");
            if (suffix.front() == '7') return "m7b5" + std::string(suffix.substr(1));
            if (suffix.front() == '9') return "m9b5" + std::string(suffix.substr(1));
            return std::nullopt;
        case Marker::None: break;
    }
    // Without a marker the numeral's case decides. Upper case keeps the suffix as written (empty
    // for a major triad); lower case minorizes it.
    if (upperCase) return std::string(suffix);
    return detail::minorizeRomanSuffix(std::string(suffix));
}

}  // namespace

namespace detail {

std::optional<RomanNumeralHead> parseRomanNumeralToken(std::string_view text) {
    std::size_t pos = 0;
    std::int64_t accidental = 0;
    // Multi-byte glyphs are tested before the one-byte signs. A leading b can only be a flat
    // because numerals use only I, V, i and v. Signs are summed, so "b#V" nets 0.
    while (pos < text.size()) {
        std::string_view const rest = text.substr(pos);
        if (rest.starts_with(kFlatGlyph)) {
            --accidental;
            pos += kFlatGlyph.size();
        } else if (rest.starts_with(kSharpGlyph)) {
            ++accidental;
            pos += kSharpGlyph.size();
        } else if (rest.front() == '#') {
            ++accidental;
            ++pos;
        } else if (rest.front() == 'b') {
            --accidental;
            ++pos;
        } else {
            break;
        }
    }
    std::size_t const runStart = pos;
    bool upperCase = false;
    // Any upper-case letter marks the run upper case; a mixed run then fails the table lookup
    // anyway.
    while (pos < text.size() && isNumeralLetter(text[pos])) {
        upperCase = upperCase || text[pos] == 'I' || text[pos] == 'V';
        ++pos;
    }
    int const degree = numeralDegree(text.substr(runStart, pos - runStart));
    if (degree == 0) return std::nullopt;
    // length covers the signs and the numeral, so callers find the marker and suffix at
    // text[length].
    return RomanNumeralHead{degree, upperCase, foldAccidental(accidental), pos};
}

PitchClass romanDegreePitchClass(Key const& key, std::int32_t degree, std::int32_t accidental) {
    // Degrees outside 1-7 fall back to the tonic rather than failing.
    if (degree < 1 || degree > 7) return key.tonic;
    int const root = key.diatonicChord(degree, false).root;
    int const shift = accidental % 12;  // keeps the sign: -13 gives -1
    // With root in 0-11 and shift in -11..11, adding 12 keeps the operand non-negative, so the
    // result is 0-11. For example, root 2 with accidental -13 gives (2 - 1 + 12) % 12 = 1.
    return static_cast<PitchClass>((root + shift + 12) % 12);
}

std::string minorizeRomanSuffix(std::string const& suffix) {
    std::string_view const s = suffix;
    // An empty suffix on a lower-case numeral is the minor triad.
    if (s.empty()) return "m";
    // A suffix that already names a quality stays, even on a lower-case numeral.
    if (s == "-" || s.starts_with("m") || s.starts_with("M") || s.starts_with("dim") || s.starts_with("o") ||
        s.starts_with(kHalfDiminishedGlyph) || s.starts_with("aug") || s.starts_with("+") ||
        s.starts_with("sus")) {
        return suffix;
    }
    // Sixth and add9 chords take a plain m prefix rather than a seventh merge.
    if (s == "6") return "m6";
    if (s == "69") return "m69";
    if (s == "add9") return "madd9";
    // Other suffixes that start with a digit are merged with m7, so "7" becomes "m7" and "9"
    // becomes "m9".
    if (s.front() >= '0' && s.front() <= '9') return mergeQualityWithExtensions(s, "m7");
    // Non-digit suffixes not listed above pass through unchanged, and ChordQuality::fromSymbol
    // decides whether they are accepted.
    return suffix;
}

}  // namespace detail

std::optional<ExtendedRomanParse> parseExtendedRomanDetailed(std::string const& token, Key const& key) {
    // An empty token fails before any parsing.
    if (token.empty()) return std::nullopt;
    SplitToken const parts = splitAtSlash(token);
    auto const head = detail::parseRomanNumeralToken(parts.head);
    if (!head) return std::nullopt;
    PitchClass const root = detail::romanDegreePitchClass(key, head->degree, head->accidental);

    // The marker is looked for only right after the numeral; a marker further along stays part of
    // the suffix.
    std::string_view rest = parts.head.substr(head->length);
    Marker marker = Marker::None;
    if (rest.starts_with(kDiminishedGlyph)) {
        marker = Marker::Diminished;
        rest.remove_prefix(kDiminishedGlyph.size());
    } else if (rest.starts_with(kHalfDiminishedGlyph)) {
        marker = Marker::HalfDiminished;
        rest.remove_prefix(kHalfDiminishedGlyph.size());
    } else if (rest.starts_with('+')) {
        marker = Marker::Augmented;
        rest.remove_prefix(1);
    }
    std::optional<std::string> quality = headQualityText(marker, head->upperCase, rest);
    if (!quality) return std::nullopt;
    // Empty quality text is the major triad and needs no catalogue check.
    if (!quality->empty() && !ChordQuality::fromSymbol(*quality)) return std::nullopt;

    ExtendedRomanParse result;
    result.chord.root = root;
    result.chord.quality = std::move(*quality);
    if (!parts.bass.empty()) {
        auto const bassHead = detail::parseRomanNumeralToken(parts.bass);
        // Unlike the head, the bass must be nothing but accidentals and a numeral. "I/V7" fails
        // because a length of 1 falls short of the bass size of 2.
        if (!bassHead || bassHead->length != parts.bass.size()) return std::nullopt;
        PitchClass const bass = detail::romanDegreePitchClass(key, bassHead->degree, bassHead->accidental);
        // A bass equal to the root is dropped, so "I/I" parses like "I".
        if (bass != root) result.chord.bass = bass;
    }
    return result;
}

std::optional<ChordLike> parseExtendedRoman(std::string const& token, Key const& key) {
    auto parsed = parseExtendedRomanDetailed(token, key);
    if (!parsed) return std::nullopt;
    return std::move(parsed->chord);
}

std::optional<bool> romanTokenSpellingPreference(std::string const& token) {
    if (token.empty()) return std::nullopt;
    SplitToken const parts = splitAtSlash(token);
    auto const head = detail::parseRomanNumeralToken(parts.head);
    // The head decides only when its accidentals sum to nonzero; "b#V" sums to 0 and defers to the
    // bass.
    if (head && head->accidental != 0) return head->accidental < 0;
    if (!parts.bass.empty()) {
        // Only the bass's accidentals and numeral are read; trailing text does not matter here.
        auto const bass = detail::parseRomanNumeralToken(parts.bass);
        // The bass is consulted even when the head failed to parse, so "X/bIII" still prefers
        // flats.
        if (bass && bass->accidental != 0) return bass->accidental < 0;
    }
    return std::nullopt;
}

bool isRomanChordParsable(std::string const& token) {
    return parseExtendedRoman(token, Key{0, Mode::Major, MinorScaleType::Natural}).has_value();
}

}  // namespace tonquill
