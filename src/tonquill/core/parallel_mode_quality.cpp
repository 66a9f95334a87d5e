/*
 * Decides the quality a chord takes when it moves to the parallel mode. The chord's family is
 * compared with that of the old key's diatonic chord on the same degree, at triad or seventh level
 * as hasSeventhLevel reads it from the text. A match, or a minor v of natural minor, takes the new
 * key's diatonic chord on that degree merged with the user's extensions. Suspended chords,
 * unparsed texts, the natural-minor subtonic chord in a major key and altered dominants whose new
 * chord is no dominant come back unchanged.
 */
#include "tonquill/core/parallel_mode_quality.hpp"

#include <array>

#include "tonquill/theory/diatonic_chords.hpp"
#include "tonquill/theory/quality_family.hpp"
#include "tonquill/theory/quality_merge.hpp"

namespace tonquill {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Whether the number at `at` follows a character that makes it an alteration or an "add".
bool precededByOneOf(std::string_view text, std::size_t at, std::string_view marks) {
    // The at > 0 test guards the lookback, so a number at the very start counts as unmarked.
    return at > 0 && marks.find(text[at - 1]) != std::string_view::npos;
}

// Whether the diatonic seventh chord (rather than the triad) is the reference for q.
bool hasSeventhLevel(std::string_view q) {
    // A plain 6 marks a sixth chord, which is judged at triad level even with a 9 in it, as in
    // "69". "b6" and "#6" are alterations and fall through.
    if (contains(q, "6") && !contains(q, "b6") && !contains(q, "#6")) return false;
    // Added tones also stay at triad level; the 9 of "add9" would otherwise count.
    if (contains(q, "add9") || contains(q, "add2") || contains(q, "add11") || contains(q, "add4")) return false;
    if (contains(q, "7")) return true;
    // Only the first '9' is checked. After '#', 'b' or 'd' it is an alteration or an addition,
    // while a bare "m9" counts as a seventh chord.
    if (auto const at = q.find('9'); at != std::string_view::npos && !precededByOneOf(q, at, "#db")) return true;
    if (auto const at = q.find("11"); at != std::string_view::npos && !precededByOneOf(q, at, "b#")) return true;
    if (auto const at = q.find("13"); at != std::string_view::npos && !precededByOneOf(q, at, "b#")) return true;
    return false;
}

bool isNaturalMinor(Key const& key) {
    return key.mode == Mode::Minor && key.minorScaleType == MinorScaleType::Natural;
}

}  // namespace

bool hasAlteredExtension(std::string_view quality) {
    static constexpr std::array<std::string_view, 7> kAlterations{"alt", "#5", "b5", "#9", "b9", "#11", "b13"};
    for (auto const alteration : kAlterations) {
        if (contains(quality, alteration)) return true;
    }
    return false;
}

bool keepsSubtonicChord(ChordQuality const& quality, Mode oldMode, MinorScaleType oldMinorScaleType, Mode newMode,
                        std::int32_t degree) {
    // Any pair of modes other than natural minor to major, or any degree but 7, returns false
    // before the family is computed.
    if (oldMode != Mode::Minor || oldMinorScaleType != MinorScaleType::Natural) return false;
    if (newMode != Mode::Major || degree != 7) return false;
    std::string const family = chordVariantFamily(quality);
    return family == "major" || family == "dominant";
}

std::string rebuildParallelQuality(std::string const& quality, Key const& oldKey, Key const& newKey,
                                   std::int32_t degree) {
    // Any text containing "sus" returns before it is parsed.
    if (contains(quality, "sus")) return quality;
    auto const parsed = ChordQuality::fromSymbol(quality);
    if (!parsed) return quality;
    bool const seventh = hasSeventhLevel(quality);
    // The old key's chord on the degree is taken at the level chosen above, so "m9" is compared
    // with the seventh chord there.
    auto const oldChord = ChordQuality::fromSymbol(oldKey.diatonicChord(degree, seventh).quality);
    if (!oldChord) return quality;
    if (keepsSubtonicChord(*parsed, oldKey.mode, oldKey.minorScaleType, newKey.mode, degree)) return quality;

    std::string const family = chordMergeVariantFamily(*parsed);
    // A chord of another family than the old key's own chord on that degree is left as it is.
    if (family != chordMergeVariantFamily(*oldChord)) {
        // A minor v of natural minor counts as that key's own chord on degree 5.
        auto const minorReference = ChordQuality::fromSymbol(seventh ? "m7" : "m");
        // In C natural minor, G minor on degree 5 counts as diatonic, so it still moves to the new
        // key's chord on degree 5.
        bool const minorFive = isNaturalMinor(oldKey) && degree == 5 && minorReference &&
                               family == chordMergeVariantFamily(*minorReference);
        if (!minorFive) return quality;
    }
    std::string const newQuality = newKey.diatonicChord(degree, seventh).quality;
    auto const newChord = ChordQuality::fromSymbol(newQuality);
    if (!newChord) return quality;
    // An altered dominant whose new diatonic chord is no dominant keeps its text, so its
    // alterations are not merged into another family.
    if (chordVariantFamily(*parsed) == "dominant" && hasAlteredExtension(quality) &&
        chordVariantFamily(*newChord) != "dominant") {
        return quality;
    }
    return mergeQualityWithExtensions(quality, newQuality);
}

}  // namespace tonquill
