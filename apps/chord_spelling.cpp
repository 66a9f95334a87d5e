#include "chord_spelling.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "hint_text.hpp"
#include "tonquill/theory/chord.hpp"
#include "tonquill/theory/music_glyphs.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill::run {

namespace {

// The signs a musician writes for an accidental, and what the engine reads for each: flat,
// sharp, natural, double flat, double sharp, and the full-width and small number signs.
constexpr std::pair<std::string_view, std::string_view> kAccidentalSigns[] = {
    {"\u266D", "b"},       {"\u266F", "#"}, {"\u266E", ""},  {"\U0001D12B", "bb"},
    {"\U0001D12A", "##"}, {"\uFF03", "#"}, {"\uFE5F", "#"},
};

// The sign at `at` of `text`, if one starts there; `at` moves past it and its ASCII is added to `out`.
bool takeAccidentalSign(std::string_view text, std::size_t& at, std::string& out) {
    for (auto const& [sign, ascii] : kAccidentalSigns) {
        if (text.substr(at, sign.size()) != sign) continue;
        out += ascii;
        at += sign.size();
        return true;
    }
    return false;
}

// The ASCII character whose full-width form (U+FF01 to U+FF5E) starts at `at` of `text`, or a
// blank for the ideographic space (U+3000); `at` moves past it.
std::optional<char> takeFullWidth(std::string_view text, std::size_t& at) {
    if (text.substr(at, 3) == "\u3000") {
        at += 3;
        return ' ';
    }
    if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xEF) return std::nullopt;
    unsigned const middle = static_cast<unsigned char>(text[at + 1]);
    unsigned const last = static_cast<unsigned char>(text[at + 2]);
    if ((middle != 0xBC && middle != 0xBD) || (last & 0xC0) != 0x80) return std::nullopt;
    unsigned const codePoint = 0xF000 | ((middle & 0x3F) << 6) | (last & 0x3F);
    if (codePoint < 0xFF01 || codePoint > 0xFF5E) return std::nullopt;
    at += 3;
    return static_cast<char>(codePoint - 0xFEE0);
}

// Characters a web page or another program puts where a chord is typed: what the engine would
// read in their place (" ": a blank, which separates chords), and how a hint names each.
struct PastedCharacter {
    std::string_view text;
    std::string_view written;
    std::string_view named;
};

constexpr PastedCharacter kPastedCharacters[] = {
    {"\u00A0", " ", "U+00A0 no-break space: use a plain space"},
    {"\u202F", " ", "U+202F narrow no-break space: use a plain space"},
    {"\u200B", "", "U+200B zero-width space: delete it"},
    {"\u2206", "\u0394", "\u2206 U+2206 is not \u0394: write maj7 or \u0394"},
    {"\u00BA", "\u00B0", "\u00BA U+00BA is not \u00B0: write dim or \u00B0"},
    {"\u2212", "-", "U+2212 minus sign: write -"},
    {"\u2013", "-", "U+2013 en dash: write -"},
};
static_assert(std::size(kPastedCharacters) <= sizeof(unsigned) * 8);

// The pasted character at `at` of `text`, if one starts there; `at` moves past it and its row's
// bit is set in `found`.
PastedCharacter const* takePasted(std::string_view text, std::size_t& at, unsigned& found) {
    // Each starts with one of these bytes: most text is passed over by one comparison.
    unsigned char const lead = static_cast<unsigned char>(text[at]);
    if (lead != 0xC2 && lead != 0xE2) return nullptr;
    for (std::size_t row = 0; row < std::size(kPastedCharacters); ++row) {
        PastedCharacter const& pasted = kPastedCharacters[row];
        if (text.substr(at, pasted.text.size()) != pasted.text) continue;
        at += pasted.text.size();
        found |= 1u << row;
        return &pasted;
    }
    return nullptr;
}

// "a pasted character (U+00A0 no-break space: use a plain space)", or for several rows
// "pasted characters (…; …)".
std::string pastedNames(unsigned found) {
    std::string names;
    std::size_t count = 0;
    for (std::size_t row = 0; row < std::size(kPastedCharacters); ++row) {
        if ((found & (1u << row)) == 0) continue;
        names += (count++ == 0 ? "" : "; ") + std::string(kPastedCharacters[row].named);
    }
    return (count == 1 ? "a pasted character (" : "pasted characters (") + names + ")";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An alteration written with "-" after a seventh or an extension ("7-5", "7-9", "13-9"), as older
// charts write a flat: each is made a "b" in `ascii`; the first as written ("-5"), or empty. A "-"
// after the root is the engine's minor, and "6-9" is no alteration.
std::string takeDashedFlats(std::string& ascii) {
    auto const oneOf = [](std::string_view number, std::initializer_list<std::string_view> numbers) {
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    };
    std::string first;
    for (std::size_t i = 1; i + 1 < ascii.size(); ++i) {
        if (ascii[i] != '-' || !isDigit(ascii[i - 1]) || !isDigit(ascii[i + 1])) continue;
        std::size_t start = i;
        while (start > 0 && isDigit(ascii[start - 1])) --start;
        std::size_t end = i + 1;
        while (end < ascii.size() && isDigit(ascii[end])) ++end;
        std::string_view const before(ascii.data() + start, i - start);
        std::string_view const after(ascii.data() + i + 1, end - i - 1);
        if (!oneOf(before, {"7", "9", "11", "13"}) || !oneOf(after, {"5", "9", "13"})) continue;
        if (first.empty()) first = "-" + std::string(after);
        ascii[i] = 'b';
    }
    return first;
}

// A quality as a musician reads it, its alterations with the signs ("sus4b9" -> "sus4♭9").
std::string withSigns(std::string_view quality) {
    std::string out;
    for (std::size_t i = 0; i < quality.size(); ++i) {
        bool const beforeDigit = i + 1 < quality.size() && isDigit(quality[i + 1]);
        if (beforeDigit && quality[i] == 'b') {
            out += kFlatGlyph;
        } else if (beforeDigit && quality[i] == '#') {
            out += kSharpGlyph;
        } else {
            out += quality[i];
        }
    }
    return out;
}

// A root as a hint names it: "B-flat", "F-sharp", "E-double-flat".
std::string rootInWords(std::string_view ascii) {
    std::string out(1, ascii.empty() ? '?' : ascii[0]);
    std::string_view const signs = ascii.substr(std::min<std::size_t>(1, ascii.size()));
    std::size_t const run = signs.find_first_not_of(signs.empty() ? 'x' : signs[0]);
    std::string_view const accidental = signs.substr(0, run);
    if (accidental == "b") return out + "-flat";
    if (accidental == "bb") return out + "-double-flat";
    if (accidental == "#") return out + "-sharp";
    if (accidental == "##") return out + "-double-sharp";
    return out;
}

bool isNoteLetter(char c) {
    char const letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return letter >= 'A' && letter <= 'G';
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string respellingSlip(Respelling const& respelling) {
    std::string unread;
    if (respelling.sign) unread = "an accidental sign";
    if (respelling.fullWidth) unread += (unread.empty() ? "" : " and ") + std::string("full-width characters");
    std::string slip = "has";
    if (!unread.empty()) slip += " " + unread + " the engine does not read";
    if (respelling.blankInside) slip += unread.empty() ? " a blank inside" : " and a blank inside";
    std::vector<std::string> more;
    if (respelling.pasted != 0) more.push_back(pastedNames(respelling.pasted));
    if (respelling.germanB) more.emplace_back("H for B (the German name)");
    if (!respelling.dashedFlat.empty()) {
        more.push_back(respelling.dashedFlat + " for b" + respelling.dashedFlat.substr(1) + " (an older way to write it)");
    }
    for (std::string const& part : more) slip += (slip == "has" ? " " : " and ") + part;
    return slip;
}

std::string pastedSlip(std::string_view text) {
    unsigned found = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (!takePasted(text, at, found)) ++at;
    }
    return found == 0 ? std::string() : "has " + pastedNames(found);
}

std::optional<Respelling> respelledChord(std::string_view symbol) {
    std::string_view const text = withoutBlanks(symbol);
    if (text.empty() || text.size() > kMaxSuggestedNameBytes) return std::nullopt;
    Respelling out;
    std::string& ascii = out.ascii;
    bool blankAfter = false;  // a blank since the last character kept
    for (std::size_t at = 0; at < text.size();) {
        // A root, or a slash bass; the blanks before it are dropped already.
        bool const noteStart = ascii.empty() || ascii.back() == '/';
        if (PastedCharacter const* pasted = takePasted(text, at, out.pasted)) {
            if (pasted->written == " ") {
                blankAfter = !ascii.empty();
            } else if (!pasted->written.empty()) {
                if (blankAfter) out.blankInside = true;
                blankAfter = false;
                ascii += pasted->written;
            }
            continue;
        }
        std::optional<char> const narrow = takeFullWidth(text, at);
        char c = narrow ? *narrow : text[at++];
        // H is B in German charts ("H7"); a lone "H" is no chord written so, nor "Hb" nor "H♭".
        if (noteStart && !narrow && c == 'H' && text != "H") {
            std::size_t next = at;
            std::string ignored;
            bool const accidental = next < text.size() && (text[next] == 'b' || text[next] == '#' ||
                                                           takeAccidentalSign(text, next, ignored));
            if (!accidental) {
                c = 'B';
                out.germanB = true;
            }
        }
        // The ideographic space is full-width too; any blank between two characters is inside.
        if (narrow) out.fullWidth = true;
        if (isBlank(c)) {
            blankAfter = !ascii.empty();
            continue;
        }
        if (blankAfter) out.blankInside = true;
        blankAfter = false;
        ascii += c;
        if (!noteStart || !isNoteLetter(c)) continue;
        std::size_t const letter = ascii.size() - 1;
        bool hasSign = false;
        while (takeAccidentalSign(text, at, ascii)) hasSign = true;
        out.sign = out.sign || hasSign;
        // A root written otherwise is written as a capital ("ｂm7", "b♭7": Bm7, Bb7).
        if (hasSign || narrow) ascii[letter] = static_cast<char>(std::toupper(static_cast<unsigned char>(ascii[letter])));
    }
    out.dashedFlat = takeDashedFlats(ascii);
    if (!out.sign && !out.fullWidth && !out.blankInside && out.pasted == 0 && !out.germanB && out.dashedFlat.empty()) {
        return std::nullopt;
    }
    if (!Chord::parse(ascii)) return std::nullopt;
    return out;
}

std::optional<GlyphRootReading> glyphRootMisread(std::string_view symbol) {
    std::string_view const text = withoutBlanks(symbol);
    if (text.size() < 2 || text.size() > kMaxSuggestedNameBytes || !isNoteLetter(text[0])) return std::nullopt;
    std::size_t at = 1;
    std::string sign;
    if (!takeAccidentalSign(text, at, sign)) return std::nullopt;
    std::optional<Chord> const typed = Chord::parse(text);
    if (!typed) return std::nullopt;
    std::optional<Respelling> const respelled = respelledChord(text);
    // Only the sign changes: another slip is the engine's to refuse, and hinted so.
    if (!respelled || respelled->fullWidth || respelled->blankInside || respelled->pasted != 0 || respelled->germanB ||
        !respelled->dashedFlat.empty()) {
        return std::nullopt;
    }
    std::optional<Chord> const ascii = Chord::parse(respelled->ascii);
    if (!ascii || (typed->root == ascii->root && typed->quality == ascii->quality && typed->bass == ascii->bass)) {
        return std::nullopt;
    }
    GlyphRootReading out;
    out.asRead = std::string(pitchClassName(typed->root, false));
    if (!typed->quality.symbol.empty()) out.asRead += " " + withSigns(typed->quality.symbol);
    if (typed->bass) out.asRead += "/" + std::string(pitchClassName(*typed->bass, false));
    out.meant = rootInWords(respelled->ascii);
    out.ascii = respelled->ascii;
    return out;
}

std::string separatorMark(std::string_view word, std::string_view before) {
    if (word.empty()) return {};
    constexpr char kSeparated[] = "chords are separated by blanks, `|` or `,`";
    auto const only = [&](std::string_view mark) {
        if (word.size() % mark.size() != 0) return false;
        for (std::size_t at = 0; at < word.size(); at += mark.size()) {
            if (word.substr(at, mark.size()) != mark) return false;
        }
        return true;
    };
    if (only("/")) {
        return std::string("is no chord here: a beat mark is not read; ") + kSeparated +
               ", each chord is one slot of 4 beats, and `%` repeats the chord before";
    }
    if (only("-")) {
        std::string minor = "right after a root, - reads as minor (C- is C minor)";
        if (!before.empty() && before.size() < kMaxSuggestedNameBytes) {
            std::string const joined = std::string(before) + "-";
            std::optional<Chord> const chord = Chord::parse(joined);
            if (chord && chord->quality.symbol == "m") minor = joined + " would be " + std::string(before) + " minor";
        }
        return std::string("is no chord here: ") + kSeparated + "; " + minor;
    }
    for (auto const& [dash, name] : {std::pair<std::string_view, std::string_view>{"\u2013", "U+2013 en dash"},
                                     {"\u2014", "U+2014 em dash"},
                                     {"\u2212", "U+2212 minus sign"}}) {
        if (only(dash)) return "is no chord here (" + std::string(name) + "): " + kSeparated;
    }
    return {};
}

std::optional<Respelling> respelledNoteName(std::string_view text) {
    constexpr std::size_t kLongestNoteName = 16;
    if (text.empty() || text.size() > kLongestNoteName) return std::nullopt;
    Respelling out;
    for (std::size_t at = 0; at < text.size();) {
        // A sign before any letter is no note name ("♭" is not "b").
        if (at > 0 && takeAccidentalSign(text, at, out.ascii)) {
            out.sign = true;
        } else if (std::optional<char> const narrow = takeFullWidth(text, at)) {
            out.ascii += *narrow;
            out.fullWidth = true;
        } else {
            out.ascii += text[at++];
        }
    }
    if ((!out.sign && !out.fullWidth) || out.ascii.empty() || !isNoteLetter(out.ascii[0])) return std::nullopt;
    out.ascii[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out.ascii[0])));
    if (!parsePitchClass(out.ascii)) return std::nullopt;
    return out;
}

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWithBlank(std::string_view text) { return !text.empty() && isBlank(text.front()); }

bool looksLikeRestSpelling(std::string_view token) {
    std::string letters;
    for (char const c : token) {
        if (c == '.' || c == '/') continue;
        if (letters.size() == 4) return false;
        letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return letters == "nc" || letters == "rest";
}

bool isRestSpelling(std::string_view symbol) {
    std::string_view const text = withoutBlanks(symbol);
    return text == "r" || text == "R" || looksLikeRestSpelling(text);
}

}  // namespace tonquill::run
