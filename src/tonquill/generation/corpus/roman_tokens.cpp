/*
 * Splits Roman corpus tokens into leading accidentals, a run of I, V, i and v, a suffix, and a
 * slash part after the first "/". Two accidental readers exist: one takes only ASCII "b" and "#",
 * the other also the flat and sharp glyphs. Because helpers differ in which they use, "♭VII" has
 * no numeral letters for romanNumeralLetters and so no function class. canonicalRomanText rewrites
 * glyph accidentals as ASCII and drops the suffix, and the tonic/bII helpers compare tokens in
 * that form.
 */
#include "tonquill/generation/corpus/roman_tokens.hpp"

#include <string_view>

#include "tonquill/generation/corpus/local_progression_corpus.hpp"
#include "tonquill/theory/music_glyphs.hpp"

namespace tonquill {

namespace {

bool isNumeralLetter(char c) { return c == 'I' || c == 'V' || c == 'i' || c == 'v'; }

// Without a "/", find returns npos and substr keeps the whole token.
std::string_view primaryView(std::string_view token) { return token.substr(0, token.find('/')); }

// Bytes of the leading accidental run, all four spellings.
std::size_t accidentalRunLength(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == 'b' || text[at] == '#') {
            ++at;
        } else if (text.substr(at, kFlatGlyph.size()) == kFlatGlyph || text.substr(at, kSharpGlyph.size()) == kSharpGlyph) {
            at += kFlatGlyph.size();
        } else {
            break;
        }
    }
    return at;
}

std::size_t numeralRunEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && isNumeralLetter(text[from])) ++from;
    return from;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isTonicBIIPair(std::string const& tonic, std::string const& a, std::string const& b) {
    return (a == tonic && b == "bII") || (a == "bII" && b == tonic);
}

}  // namespace

// The corpus keys its vocabulary by the same rule.
std::string normalizeNameKey(std::string const& text) { return normalizeCorpusNameKey(text); }

std::string romanPrimaryPart(std::string const& token) { return std::string(primaryView(token)); }

std::string romanSlashPart(std::string const& token) {
    auto const slash = token.find('/');
    if (slash == std::string::npos) return {};
    return canonicalRomanText(token.substr(slash + 1));
}

std::string canonicalRomanText(std::string const& text) {
    std::string_view const view = text;
    std::string out;
    std::size_t at = 0;
    // The loop copies accidentals until the first other byte, where the numeral run must start.
    // "♭VII7" gives "bVII", "#iv°7" gives "#iv", and "m7" gives "".
    while (at < view.size()) {
        if (view[at] == 'b' || view[at] == '#') {
            out += view[at++];
        } else if (view.substr(at, kFlatGlyph.size()) == kFlatGlyph) {
            out += 'b';
            at += kFlatGlyph.size();
        } else if (view.substr(at, kSharpGlyph.size()) == kSharpGlyph) {
            out += '#';
            at += kSharpGlyph.size();
        } else {
            break;
        }
    }
    std::size_t const end = numeralRunEnd(view, at);
    out.append(view.substr(at, end - at));
    return out;
}

std::string canonicalPrimaryRoman(std::string const& token) {
    return canonicalRomanText(std::string(primaryView(token)));
}

bool isFlatTwoRoman(std::string const& token) {
    // romanSlashPart canonicalises the slash side too, so "V/♭II7" counts as well as "bII7".
    return canonicalPrimaryRoman(token) == "bII" || romanSlashPart(token) == "bII";
}

std::string romanNumeralLetters(std::string const& token) {
    std::size_t at = 0;
    while (at < token.size() && (token[at] == 'b' || token[at] == '#')) ++at;
    return token.substr(at, numeralRunEnd(token, at) - at);
}

std::string romanNumeralLettersAfterAnyAccidental(std::string const& token) {
    std::size_t const at = accidentalRunLength(token);
    return token.substr(at, numeralRunEnd(token, at) - at);
}

std::string romanTokenSuffix(std::string const& token) {
    std::string_view const primary = primaryView(token);
    // For "bVII7/V" the primary is "bVII7", the accidental run ends at 1 and the numeral at 4,
    // leaving "7".
    std::size_t const end = numeralRunEnd(primary, accidentalRunLength(primary));
    return std::string(primary.substr(end));
}

bool hasChromaticPrefix(std::string const& token) {
    std::string_view const view = token;
    if (view.empty()) return false;
    return view[0] == 'b' || view[0] == '#' || view.starts_with(kFlatGlyph) || view.starts_with(kSharpGlyph);
}

bool isDiminishedRoman(std::string const& token) {
    // Any "o" anywhere matches, as does a plain ASCII "m7b5".
    return contains(token, "dim") || contains(token, "o") || contains(token, kDiminishedGlyph) ||
           contains(token, kHalfDiminishedGlyph) || contains(token, "m7b5");
}

// Order matters. The diminished test comes before V and vii, so "vii°7" is predominant, not
// dominant. "I", "iii", "vi" and "v" fall through to no function.
int romanFunctionClass(std::string const& token) {
    std::string const letters = romanNumeralLetters(token);
    if (letters.empty()) return kNoFunction;
    if (letters == "i" || letters == "III") return kTonicFunction;
    if (letters == "ii" || letters == "iv") return kPredominantFunction;
    if (letters == "VI") return kSubmediantFunction;
    if (isDiminishedRoman(token)) return kPredominantFunction;
    if (letters == "V" || letters == "vii") return kDominantFunction;
    if (letters == "VII") return kTonicFunction;
    if (letters == "IV") return kPredominantFunction;
    return kNoFunction;
}

bool isChromaticOrSubdominantRoman(std::string const& token) {
    return hasChromaticPrefix(token) || romanNumeralLetters(token) == "IV";
}

// Both tokens must share ASCII numeral letters and differ in suffix. ("V7sus", "V7") gives "7sus"
// against "7" and is true at the "sus" test.
bool compareRomanTokens(std::string const& a, std::string const& b) {
    if (romanNumeralLetters(a) != romanNumeralLetters(b)) return false;
    std::string const sa = romanTokenSuffix(a);
    std::string const sb = romanTokenSuffix(b);
    if (sa == sb) return false;
    auto const hasExtension = [](std::string_view suffix) {
        return contains(suffix, "6") || contains(suffix, "7") || contains(suffix, "9") || contains(suffix, "11") ||
               contains(suffix, "13");
    };
    if (contains(sa, "sus") && !contains(sb, "sus")) return true;
    if (contains(sa, "add") && !contains(sb, "add")) return true;
    if (hasExtension(sa) && !hasExtension(sb)) return true;
    // This is reached when both suffixes carry an extension or neither does. ("Imaj7", "I6")
    // reaches it because both hold a digit, and it returns true since sb is "6".
    return (contains(sa, "maj9") || contains(sa, "maj7")) && (sb.empty() || sb == "6" || sb == "maj");
}

bool hasTonicBIIAlternatingLoop(std::string const& tonic, std::vector<std::string> const& tokens) {
    // The tonic is compared as given, so it must already be in canonical ASCII form such as "i" or
    // "I".
    if (tokens.size() < 2) return false;
    std::vector<std::string> primaries;
    primaries.reserve(tokens.size());
    for (auto const& token : tokens) primaries.push_back(canonicalPrimaryRoman(token));
    for (std::size_t i = 0; i < primaries.size(); ++i) {
        if (!isTonicBIIPair(tonic, primaries[i], primaries[(i + 1) % primaries.size()])) return false;
    }
    return true;
}

std::size_t countTonicBIITransitions(std::string const& tonic, std::vector<std::string> const& tokens) {
    if (tokens.empty()) return 0;
    std::vector<std::string> primaries;
    primaries.reserve(tokens.size());
    for (auto const& token : tokens) primaries.push_back(canonicalPrimaryRoman(token));
    std::size_t count = 0;
    // The wrap pair counts too: ["I", "bII", "I", "bII"] gives 4, and a single token is compared
    // with itself.
    for (std::size_t i = 0; i < primaries.size(); ++i) {
        if (isTonicBIIPair(tonic, primaries[i], primaries[(i + 1) % primaries.size()])) ++count;
    }
    return count;
}

}  // namespace tonquill
