/*
 * Merges the extension text of one quality onto a base quality. Each text is first reduced to
 * boolean facts by substring tests. An extension text containing "sus" is returned as is, and
 * diminished or half-diminished bases come back unchanged. Otherwise the steps run in this order:
 * sixth chords, promotion to a higher natural extension, dominant alterations, a #11 for
 * major-seventh or minor bases, then added tones. Each step works on the result of the earlier
 * ones. Alteration suffixes are only appended when ChordQuality::fromSymbol accepts the combined
 * text.
 */
#include "tonquill/theory/quality_merge.hpp"

#include <initializer_list>

#include "tonquill/theory/chord_quality.hpp"

namespace tonquill {
namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool hasAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (has(text, part)) return true;
    }
    return false;
}

// Only the first occurrence is judged, so "b13" hides a later "13" and "add13" still counts.
bool firstOccurrenceIsNatural(std::string_view text, std::string_view number, std::string_view blockers) {
    std::size_t const at = text.find(number);
    if (at == std::string_view::npos) return false;
    // Nothing can precede a match at position 0, so it is always natural.
    if (at == 0) return true;
    // Worked example. In "b13" the "13" sits at 1 after a 'b', so it is not natural. In "add9" the
    // "9" follows a 'd' from the "#bd" blockers, so an added ninth never counts as a natural
    // ninth.
    return blockers.find(text[at - 1]) == std::string_view::npos;
}

struct BaseFacts {
    bool pureDominant = false;
    bool minorMajor = false;
    bool majorSeventh = false;
    bool minor = false;
    bool extended = false;
    bool diminished = false;
    bool halfDiminished = false;
    int level = 0;
};

BaseFacts baseFacts(std::string_view b) {
    BaseFacts f;
    // Only these exact texts count as pure dominant. "7#9" and "7alt" do not, so they get neither
    // promotion nor alteration suffixes.
    f.pureDominant = b == "7" || b == "9" || b == "11" || b == "13" || b == "11add13";
    f.minorMajor = b.starts_with("mM");
    // The "mM" test runs first, so "mM7" is not treated as a major seventh even though it contains
    // "M7".
    f.majorSeventh = !f.minorMajor && (has(b, "maj") || has(b, "M7"));
    f.minor = !f.minorMajor && b.starts_with("m") && !has(b, "maj");
    f.extended = hasAny(b, {"7", "9", "11", "13"});
    f.diminished = has(b, "dim");
    f.halfDiminished = has(b, "m7b5") || has(b, "ø");
    // "13" is tested before "11", so "11add13" gets level 13. A plain seventh such as "m7" gets 0.
    f.level = has(b, "13") ? 13 : has(b, "11") ? 11 : has(b, "9") ? 9 : 0;
    return f;
}

struct ExtensionFacts {
    bool sixth = false;
    bool sixNine = false;
    bool natural13 = false;
    bool natural11 = false;
    int level = 0;
    bool augmented = false;
    bool flatFive = false;
    bool flatNine = false;
    bool sharpNine = false;
    bool sharpEleven = false;
    bool flatThirteen = false;
    bool altered = false;
    bool addNine = false;
    bool addEleven = false;
};

ExtensionFacts extensionFacts(std::string_view e) {
    ExtensionFacts f;
    // "6/9" also counts as a sixth here because it contains "6".
    f.sixth = has(e, "6") && !has(e, "b6") && !has(e, "#6");
    f.sixNine = has(e, "69") || has(e, "6/9");
    f.natural13 = firstOccurrenceIsNatural(e, "13", "b#");
    f.natural11 = firstOccurrenceIsNatural(e, "11", "b#");
    bool const natural9 = firstOccurrenceIsNatural(e, "9", "#bd");
    // Worked example for "9#11". The "13" test finds nothing. "11" is preceded by '#', so it is
    // not natural. "9" sits at 0, so it is natural, and the level is 9.
    f.level = f.natural13 ? 13 : f.natural11 ? 11 : natural9 ? 9 : 0;
    bool const halfDiminished = has(e, "m7b5") || has(e, "ø");
    std::size_t const plus = e.find('+');
    // With no '7', find returns npos, so any '+' counts: "+" is augmented but "7+" is not.
    bool const plusBeforeSeventh = plus != std::string_view::npos && plus < e.find('7');
    f.augmented = has(e, "#5") || has(e, "aug") || plusBeforeSeventh;
    // The "b5" inside a half-diminished spelling belongs to that name, so it is not read as an
    // altered fifth.
    f.flatFive = has(e, "b5") && !halfDiminished;
    f.flatNine = has(e, "b9");
    f.sharpNine = has(e, "#9");
    f.sharpEleven = has(e, "#11");
    f.flatThirteen = has(e, "b13");
    f.altered = has(e, "alt");
    f.addNine = has(e, "add9") || has(e, "add2");
    f.addEleven = has(e, "add11") || has(e, "add4");
    return f;
}

bool resolves(std::string const& text) { return ChordQuality::fromSymbol(text).has_value(); }

}  // namespace

std::string promoteQualityToExtension(bool pureDominant, bool majorSeventh, bool minorMajor, bool minor,
                                      int level, bool elevenWithAddedThirteen) {
    // The prefix comes from the first fact that holds, in the order pure dominant, major seventh,
    // minor-major, minor.
    std::string_view prefix;
    if (pureDominant) {
        prefix = "";
    } else if (majorSeventh) {
        prefix = "maj";
    } else if (minorMajor) {
        prefix = "mM";
    } else if (minor) {
        prefix = "m";
    } else {
        return {};
    }
    std::string_view extension;
    if (elevenWithAddedThirteen) {
        extension = "11add13";
    } else if (level == 9) {
        extension = "9";
    } else if (level == 11) {
        extension = "11";
    } else if (level == 13) {
        extension = "13";
    } else {
        return {};
    }
    std::string promoted(prefix);
    promoted += extension;
    return promoted;
}

std::string mergeQualityWithExtensions(std::string_view extensionText, std::string_view baseQuality) {
    // Suspended extension texts win outright: the base is ignored and the extension text comes
    // back verbatim.
    if (has(extensionText, "sus")) return std::string(extensionText);
    BaseFacts const base = baseFacts(baseQuality);
    if (base.diminished || base.halfDiminished) return std::string(baseQuality);
    ExtensionFacts const ext = extensionFacts(extensionText);

    // A sixth only applies to a base without 7, 9, 11 or 13. Such bases become a sixth chord, and
    // any other fact in the extension is dropped.
    if (ext.sixth && !base.extended) {
        if (base.minor) return ext.sixNine ? "m69" : "m6";
        return ext.sixNine ? "69" : "6";
    }

    std::string result(baseQuality);
    if (base.extended) {
        // A natural 11 together with a natural 13 asks for the "11add13" form, whatever the base
        // level is.
        bool const elevenThirteen = ext.natural11 && ext.natural13;
        std::string promoted;
        if (elevenThirteen) {
            promoted = promoteQualityToExtension(base.pureDominant, base.majorSeventh, base.minorMajor,
                                                 base.minor, 11, true);
        } else if (ext.level > base.level) {
            promoted = promoteQualityToExtension(base.pureDominant, base.majorSeventh, base.minorMajor,
                                                 base.minor, ext.level, false);
        }
        // An empty promotion means no family fact held, for example for base "7#5", so the base
        // text stays.
        if (!promoted.empty()) result = std::move(promoted);
    }

    if (base.pureDominant) {
        if (ext.altered) {
            // "alt" only replaces the four plain dominant forms. A dominant already carrying its
            // own alterations is left alone.
            if (result == "7" || result == "9" || result == "11" || result == "13") result = "7alt";
        } else {
            // Contradictory alterations (both #5 and b5, both b9 and #9) add nothing.
            std::string suffix;
            // The suffix is always built in 5, 9, 11, 13 order. For "7#9b5" onto "7", flatFive
            // gives "b5" and sharpNine gives "#9", so the suffix is "b5#9" and the result is
            // "7b5#9".
            if (ext.augmented != ext.flatFive) suffix += ext.augmented ? "#5" : "b5";
            if (ext.flatNine != ext.sharpNine) suffix += ext.flatNine ? "b9" : "#9";
            if (ext.sharpEleven) suffix += "#11";
            if (ext.flatThirteen) suffix += "b13";
            // The suffix is kept or dropped as a whole. If the combined text does not resolve,
            // none of its alterations are added.
            if (!suffix.empty() && resolves(result + suffix)) result += suffix;
        }
    }

    // The #11 is appended to the result as promotion left it, so a minor base promoted to "m13" is
    // checked as "m13#11".
    if ((base.majorSeventh || base.minor) && ext.sharpEleven && resolves(result + "#11")) result += "#11";

    // Added tones only touch bases without 7, 9, 11 or 13. They replace the whole result, so for
    // example base "aug" with "add9" becomes "add9".
    if (!base.extended) {
        if (ext.addNine) {
            result = base.minor ? "madd9" : "add9";
        } else if (ext.addEleven && !base.minor) {
            result = "add11";
        }
    }
    return result;
}

}  // namespace tonquill
