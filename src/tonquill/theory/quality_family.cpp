/*
 * Sorts chord qualities into family names using substring tests on the symbol text. One interval
 * check is added: a minor seventh, 10 semitones, turns a suspended symbol into a dominant one.
 * chordVariantFamily applies its tests in a fixed order and the first match decides. The merge and
 * color functions only post-process or forward its answer.
 */
#include "tonquill/theory/quality_family.hpp"

#include <algorithm>
#include <initializer_list>

namespace tonquill {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [text](std::string_view part) { return contains(text, part); });
}

bool hasInterval(ChordQuality const& quality, int interval) {
    return std::find(quality.intervals.begin(), quality.intervals.end(), interval) !=
           quality.intervals.end();
}

}  // namespace

bool isMinorQualityText(std::string_view text) {
    // A leading "-" marks minor whatever follows it. The "maj" exclusion keeps "maj7" from
    // counting as minor, while "mM7" still does.
    if (text.starts_with("-")) return true;
    return text.starts_with("m") && !text.starts_with("maj");
}

std::string chordVariantFamily(ChordQuality const& quality) {
    std::string_view const s = quality.symbol;
    // Order matters: "7sus4" is dominant before anything else looks at it, and
    // "m7b5" must be caught before the generic minor test.
    if (contains(s, "sus")) return hasInterval(quality, 10) ? "dominant" : "suspended";
    if (contains(s, "m7b5") || contains(s, "ø")) return "half-diminished";
    if (contains(s, "dim") || s == "o" || s == "o7") return "diminished";
    if (contains(s, "aug") || contains(s, "+")) return "augmented";
    bool const minor = isMinorQualityText(s);
    // "#5" only means augmented for a non-minor symbol, so "m#5" falls through to "minor" below.
    if (contains(s, "#5") && !minor) return "augmented";
    if (minor) return "minor";
    if (s == "6" || s == "69") return "major";
    // Worked examples. "add9" contains "9" but is caught as added, giving "major". "11add13" is
    // kept out of the added case, so it reaches "dominant". "7#9" has an extension, no
    // major-seventh marker and no "add", so it is "dominant".
    bool const noExtension = !containsAny(s, {"7", "9", "11", "13"});
    bool const majorSeventh = containsAny(s, {"maj", "M7", "M9", "M11", "M13"});
    bool const added = contains(s, "add") && !contains(s, "11add13");
    if (noExtension || majorSeventh || added) return "major";
    return "dominant";
}

std::string chordMergeVariantFamily(ChordQuality const& quality) {
    std::string family = chordVariantFamily(quality);
    if (family == "half-diminished") return "diminished";
    return family;
}

// Color categories are exactly the variant families, so the seven family texts double as color
// keys.
std::string chordColorCategory(ChordQuality const& quality) { return chordVariantFamily(quality); }

std::string chordColorCategory(Chord const& chord) { return chordVariantFamily(chord.quality); }

}  // namespace tonquill
