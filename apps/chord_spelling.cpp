#include "chord_spelling.hpp"

#include <cctype>
#include <utility>

#include "hint_text.hpp"
#include "tonquill/theory/chord.hpp"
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
    return slip;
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
        std::optional<char> const narrow = takeFullWidth(text, at);
        char const c = narrow ? *narrow : text[at++];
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
    if (!out.sign && !out.fullWidth && !out.blankInside) return std::nullopt;
    if (!Chord::parse(ascii)) return std::nullopt;
    return out;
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
