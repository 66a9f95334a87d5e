#include "tonquill/theory/chord_quality.hpp"

#include <algorithm>
#include <utility>

#include "tonquill/theory/music_glyphs.hpp"
#include "tonquill/theory/quality_tables.hpp"

namespace tonquill {

namespace {

constexpr std::string_view kWhiteTriangle = "\xE2\x96\xB3";  // △
constexpr std::string_view kDelta = "\xCE\x94";              // Δ
constexpr char kGlyphLead = '\xE2';  // first byte of every glyph rewritten below

bool needsNormalising(std::string_view text) {
    for (char c : text) {
        if (c == '(' || c == ')' || c == kGlyphLead) return true;
    }
    return false;
}

// One pass equal to rewriting ♯, ♭ and △ in turn and then dropping every parenthesis:
// none of the three glyphs overlaps another or its replacement, and the glyphs are
// matched against the text with its parentheses still in place, as the passes do.
std::string normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view const rest = text.substr(i);
        char const c = text[i];
        if (c == kGlyphLead) {
            if (rest.starts_with(kSharpGlyph)) {
                out += '#';
                i += kSharpGlyph.size();
                continue;
            }
            if (rest.starts_with(kFlatGlyph)) {
                out += 'b';
                i += kFlatGlyph.size();
                continue;
            }
            if (rest.starts_with(kWhiteTriangle)) {
                out += kDelta;
                i += kWhiteTriangle.size();
                continue;
            }
        }
        if (c != '(' && c != ')') out += c;
        ++i;
    }
    return out;
}

// Resolves normalised text to the canonical row. No alias is itself a canonical symbol, so the
// canonical probe goes first: the usual spellings then take one lookup.
CanonicalQualityTable::value_type const* findCanonicalRow(std::string_view key) {
    CanonicalQualityTable const& canonical = canonicalQualityTable();
    if (auto const row = canonical.find(key); row != canonical.end()) return &*row;
    QualityAliasTable const& aliases = qualityAliasTable();
    auto const alias = aliases.find(key);
    if (alias == aliases.end()) return nullptr;
    auto const row = canonical.find(std::string_view(alias->second));
    return row != canonical.end() ? &*row : nullptr;
}

bool containsInterval(std::vector<int> const& intervals, int value) {
    return std::find(intervals.begin(), intervals.end(), value) != intervals.end();
}

// The canonical row of any accepted spelling, or null.
CanonicalQualityTable::value_type const* findQualityRow(std::string_view text) {
    if (text.empty()) return findCanonicalRow("maj");
    if (needsNormalising(text)) return findCanonicalRow(normalised(text));
    return findCanonicalRow(text);
}

}  // namespace

std::optional<ChordQuality> ChordQuality::fromSymbol(std::string_view text) {
    CanonicalQualityTable::value_type const* const row = findQualityRow(text);
    if (row == nullptr) return std::nullopt;
    return ChordQuality{row->first, row->second};
}

bool ChordQuality::assignFromSymbol(std::string_view text, ChordQuality* out) {
    CanonicalQualityTable::value_type const* const row = findQualityRow(text);
    if (row == nullptr) return false;
    if (out != nullptr) {
        out->symbol = row->first;
        out->intervals = row->second;
    }
    return true;
}

bool ChordQuality::hasSeventh() const {
    return containsInterval(intervals, 10) || containsInterval(intervals, 11);
}

bool ChordQuality::isMinor() const {
    return containsInterval(intervals, 3) && !containsInterval(intervals, 4);
}

bool ChordQuality::isDiminished() const {
    return containsInterval(intervals, 6) && !containsInterval(intervals, 7);
}

std::vector<int> const& chordIntervalsCanonical(std::string_view symbol) {
    static std::vector<int> const kMajorTriad{0, 4, 7};
    CanonicalQualityTable const& canonical = canonicalQualityTable();
    auto const row = canonical.find(symbol);
    return row != canonical.end() ? row->second : kMajorTriad;
}

std::vector<ChordQuality> allChordQualities() {
    CanonicalQualityTable const& canonical = canonicalQualityTable();
    std::vector<ChordQuality> out;
    out.reserve(canonical.size());
    for (auto const& [symbol, intervals] : canonical) out.push_back(ChordQuality{symbol, intervals});
    std::sort(out.begin(), out.end(),
              [](ChordQuality const& a, ChordQuality const& b) { return a.symbol < b.symbol; });
    return out;
}

bool isMinorQualitySymbol(std::string_view text) {
    if (text.empty()) return false;
    if (text.starts_with("maj")) return false;
    if (text.starts_with('M')) return false;
    if (text[0] == 'm' || text[0] == '-') return true;
    if (text.find("dim") != std::string_view::npos) return true;
    return text.find(kHalfDiminishedGlyph) != std::string_view::npos;
}

void replaceAll(std::string& text, std::string const& from, std::string const& to) {
    if (from.empty()) return;
    std::size_t found = text.find(from);
    if (found == std::string::npos) return;
    // Built in one pass: each match is copied over once instead of shifting the tail.
    std::string out;
    out.reserve(to.size() > from.size() ? text.size() + (to.size() - from.size()) * 4
                                        : text.size());
    std::size_t start = 0;
    while (found != std::string::npos) {
        out.append(text, start, found - start);
        out += to;
        start = found + from.size();
        found = text.find(from, start);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

}  // namespace tonquill
