// Roman mode inference: fixed evidence weights per token and per adjacent pair, one total per mode.
#include "tonquill/theory/roman_mode_inference.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "tonquill/theory/key_detection.hpp"
#include "tonquill/theory/music_glyphs.hpp"

namespace tonquill {

namespace {

enum class Hypothesis { Major, NaturalMinor, MelodicMinor };

// Any mode other than Major is read as a minor hypothesis. Only the Melodic scale type selects
// melodic minor.
Hypothesis hypothesisOf(Mode mode, MinorScaleType scaleType) {
    if (mode == Mode::Major) return Hypothesis::Major;
    return scaleType == MinorScaleType::Melodic ? Hypothesis::MelodicMinor
                                                : Hypothesis::NaturalMinor;
}

// Length of the accidental sign at pos (0 when none) and its ASCII form.
std::size_t signAt(std::string_view text, std::size_t pos, char* ascii) {
    std::string_view const rest = text.substr(pos);
    // ASCII 'b' and '#' are one byte and are tried before the multi-byte glyphs. The returned
    // length is the number of bytes to skip.
    if (rest.starts_with('b') || rest.starts_with('#')) {
        *ascii = rest.front();
        return 1;
    }
    if (rest.starts_with(kFlatGlyph)) {
        *ascii = 'b';
        return kFlatGlyph.size();
    }
    if (rest.starts_with(kSharpGlyph)) {
        *ascii = '#';
        return kSharpGlyph.size();
    }
    return 0;
}

// Only I, V, i and v are accepted, so "vii" and "VII" are runs of these letters.
bool isNumeralLetter(char c) { return c == 'I' || c == 'V' || c == 'i' || c == 'v'; }

// Case is judged by the first letter only.
bool isLowerNumeral(std::string_view numeral) {
    return !numeral.empty() && (numeral.front() == 'i' || numeral.front() == 'v');
}

// Lower-case numerals imply a minor chord unless the suffix already names a quality.
std::string minorisedSuffix(std::string const& suffix) {
    if (suffix == "m" || suffix == "-") return suffix;
    for (std::string_view prefix : std::initializer_list<std::string_view>{"m", "M", "dim", "o", kHalfDiminishedGlyph, "aug", "+", "sus"}) {
        if (std::string_view(suffix).starts_with(prefix)) return suffix;
    }
    if (suffix == "6") return "m6";
    if (suffix == "69") return "m69";
    if (suffix == "add9") return "madd9";
    // The suffix is non-empty here, since tokenFamily only calls this after its empty check. A
    // digit-led suffix such as "7" becomes "m7", while "b5" is left as is.
    if (suffix.front() >= '0' && suffix.front() <= '9') return "m" + suffix;
    return suffix;
}

QualityFamily tokenFamily(detail::RomanModeTokenFeatures const& token) {
    // A bare numeral gets its family from its case alone: "ii" is minor and "IV" is major.
    if (token.suffix.empty()) return isLowerNumeral(token.numeral) ? QualityFamily::Minor : QualityFamily::Major;
    if (!isLowerNumeral(token.numeral)) return qualityFamilyOf(token.suffix);
    return qualityFamilyOf(minorisedSuffix(token.suffix));
}

bool isBorrowedMixtureNumeral(detail::RomanModeTokenFeatures const& token) {
    // Only a single ASCII-form flat counts, so "bbVII" and "#VI" are not borrowed mixture
    // numerals.
    if (token.accidentals != "b") return false;
    return token.numeral == "III" || token.numeral == "VI" || token.numeral == "VII";
}

// Value of the plain (unaltered) numeral rows; 0 when the numeral or family has no row.
double plainNumeralScore(std::string_view numeral, QualityFamily fam, Hypothesis h) {
    using enum QualityFamily;
    auto famIn = [fam](std::initializer_list<QualityFamily> families) {
        return std::find(families.begin(), families.end(), fam) != families.end();
    };
    bool const major = h == Hypothesis::Major;
    bool const natural = h == Hypothesis::NaturalMinor;
    bool const melodic = h == Hypothesis::MelodicMinor;
    // Each row scores a numeral under one hypothesis for the listed families. The numeral
    // comparison is case-sensitive, so "ii" and "II" are different rows.
    if (numeral == "ii") {
        if (major && fam == Minor) return 4.6;
        if (natural && famIn({Diminished, HalfDiminished})) return 4.7;
        if (melodic && fam == Minor) return 4.8;
    } else if (numeral == "iii") {
        if (major && fam == Minor) return 3.4;
    } else if (numeral == "III") {
        if (natural && fam == Major) return 3.8;
        if (melodic && fam == Augmented) return 4.8;
    } else if (numeral == "IV") {
        if (major && famIn({Major, Suspended})) return 4.2;
        if (melodic && famIn({Major, Dominant})) return 4.7;
    } else if (numeral == "iv") {
        if (natural && fam == Minor) return 4.3;
    } else if (numeral == "V") {
        if (major && famIn({Major, Dominant, Suspended})) return 4.8;
        if (natural && famIn({Major, Dominant})) return 5.0;
        if (melodic && famIn({Major, Dominant})) return 4.9;
    } else if (numeral == "v") {
        if (natural && fam == Minor) return 2.5;
    } else if (numeral == "vi") {
        if (major && fam == Minor) return 3.3;
        if (melodic && famIn({Diminished, HalfDiminished})) return 4.4;
    } else if (numeral == "VI") {
        if (natural && fam == Major) return 3.7;
    } else if (numeral == "vii") {
        if (major && famIn({Diminished, HalfDiminished})) return 4.3;
        if (melodic && famIn({Diminished, HalfDiminished})) return 4.4;
    } else if (numeral == "VII") {
        if (natural && famIn({Major, Dominant})) return 3.5;
    }
    return 0.0;
}

}  // namespace

namespace detail {

// Leading accidentals are skipped, then the run of numeral letters is taken. For example, "bVII7"
// gives "VII" and "7" gives an empty numeral.
std::string extractRomanNumeralLetters(std::string const& text) {
    std::string_view const view = text;
    std::size_t pos = 0;
    char ascii = 0;
    while (std::size_t const length = signAt(view, pos, &ascii)) pos += length;
    std::size_t end = pos;
    while (end < view.size() && isNumeralLetter(view[end])) ++end;
    return std::string(view.substr(pos, end - pos));
}

RomanModeTokenFeatures romanModeTokenFeatures(std::string const& token) {
    RomanModeTokenFeatures features;
    std::size_t const slash = token.find('/');
    // Without a slash, substr(0, npos) keeps the whole token as the head and the slash part stays
    // empty.
    std::string const head = token.substr(0, slash);
    std::string const slashPart =
        slash == std::string::npos ? std::string() : token.substr(slash + 1);

    std::size_t pos = 0;
    char ascii = 0;
    // Each sign is stored in its ASCII form, so a glyph flat and a 'b' both add "b" and count
    // once.
    while (std::size_t const length = signAt(head, pos, &ascii)) {
        features.accidentals.push_back(ascii);
        ++features.accidentalCount;
        pos += length;
    }
    features.numeral = extractRomanNumeralLetters(head);
    // extractRomanNumeralLetters skips the same signs again, so the numeral starts at pos. For
    // example, "bVII7" yields accidentals "b", numeral "VII" and suffix "7".
    features.suffix = head.substr(pos + features.numeral.size());
    if (!slashPart.empty()) features.slashNumeral = extractRomanNumeralLetters(slashPart);
    // Only V, vii and VII over a slash numeral count as applied. "IV/V" records its slash numeral
    // but is scored as a plain IV.
    features.applied =
        !features.slashNumeral.empty() &&
        (features.numeral == "V" || features.numeral == "vii" || features.numeral == "VII");
    return features;
}

double romanModeTokenScore(RomanModeTokenFeatures const& token, Mode mode,
                           MinorScaleType scaleType) {
    Hypothesis const h = hypothesisOf(mode, scaleType);
    std::string const& numeral = token.numeral;
    if (numeral.empty()) return 0.0;
    // An applied chord scores the same under every hypothesis. It adds to all three totals equally
    // and so cannot change which one wins.
    if (token.applied) return numeral == "V" ? 1.2 : 0.9;
    if (numeral == "I") return h == Hypothesis::Major ? 7.0 : 0.0;
    if (numeral == "i") {
        if (h == Hypothesis::Major) return 0.0;
        // A minor-major seventh or ninth on the tonic favors melodic minor: 7.5 against 6.5 for
        // natural minor.
        if (h == Hypothesis::MelodicMinor && (token.suffix == "mM7" || token.suffix == "mMaj7" ||
                                              token.suffix == "mM9" || token.suffix == "mMaj9")) {
            return 7.5;
        }
        return 6.5;
    }

    double value = 0.0;
    if (token.accidentalCount >= 1) {
        if (h == Hypothesis::Major) {
            // An altered numeral ignores the chord family. For example, "bVI" scores 0.8 under
            // Major and 1.6 under either minor, while "bII" scores 0.25 everywhere.
            value = isBorrowedMixtureNumeral(token) || numeral == "iv" ? 0.8 : 0.25;
        } else {
            value = isBorrowedMixtureNumeral(token) ? 1.6 : 0.25;
        }
    } else {
        value = plainNumeralScore(numeral, tokenFamily(token), h);
    }
    // Minor keys borrow the raised leading tone: a major V supports both minor readings.
    if (h != Hypothesis::Major && numeral == "V") value += 0.8;
    return value;
}

double romanModeTransitionScore(RomanModeTokenFeatures const& first,
                                RomanModeTokenFeatures const& second, Mode mode,
                                MinorScaleType scaleType) {
    // Only an applied first chord cancels the pair. An applied second chord such as "V/V" after
    // "ii" still earns the ii-to-V weight.
    if (first.applied) return 0.0;
    Hypothesis const h = hypothesisOf(mode, scaleType);
    std::string const& from = first.numeral;
    std::string const& to = second.numeral;
    // A resolution to the tonic scores the same 2.6 for both minor hypotheses, so it only
    // separates Major from minor.
    if (from == "V" || from == "vii") {
        if (to == "I") return h == Hypothesis::Major ? 2.6 : 0.0;
        if (to == "i") return h == Hypothesis::Major ? 0.0 : 2.6;
    }
    if (to == "V") {
        if (from == "ii") {
            switch (h) {
                case Hypothesis::Major:
                    return 2.2;
                case Hypothesis::NaturalMinor:
                    return 2.0;
                case Hypothesis::MelodicMinor:
                    return 2.3;
            }
        }
        // iv to V only supports the minor readings.
        if (from == "iv") return h == Hypothesis::Major ? 0.0 : 2.0;
    }
    return 0.0;
}

}  // namespace detail

RomanModeInference inferRomanModeDetailed(std::vector<std::string> const& tokens) {
    // With no tokens there is no evidence, and a default-constructed result is returned.
    if (tokens.empty()) return {};

    struct HypothesisTotal {
        Mode mode;
        MinorScaleType scaleType;
        double total;
    };
    // Melodic minor starts 0.75 behind. For example, a lone "V" totals 4.8 for Major, 5.8 for
    // natural minor and 5.7 - 0.75 = 4.95 for melodic minor.
    std::array<HypothesisTotal, 3> totals{{{Mode::Major, MinorScaleType::Natural, 0.0},
                                           {Mode::Minor, MinorScaleType::Natural, 0.0},
                                           {Mode::Minor, MinorScaleType::Melodic, -0.75}}};

    std::vector<detail::RomanModeTokenFeatures> features;
    features.reserve(tokens.size());
    for (std::string const& token : tokens)
        features.push_back(detail::romanModeTokenFeatures(token));

    // Each token adds its own score plus the score of its pair with the following token. The last
    // token adds no pair.
    for (std::size_t i = 0; i < features.size(); ++i) {
        for (HypothesisTotal& h : totals) {
            h.total += detail::romanModeTokenScore(features[i], h.mode, h.scaleType);
            if (i + 1 < features.size()) {
                h.total += detail::romanModeTransitionScore(features[i], features[i + 1], h.mode,
                                                            h.scaleType);
            }
        }
    }

    std::size_t winner = 0;
    // Strict comparisons break ties in order Major, then natural minor, then melodic minor.
    if (totals[1].total > totals[winner].total) winner = 1;
    if (totals[2].total > totals[winner].total) winner = 2;
    double const runnerUp = winner == 0   ? std::max(totals[1].total, totals[2].total)
                            : winner == 1 ? std::max(totals[0].total, totals[2].total)
                                          : std::max(totals[0].total, totals[1].total);
    double const score = totals[winner].total;
    // The margin is divided by at least 4, so small totals cannot give high confidence. For the
    // lone "V", (5.8 - 4.95) / max(6.8, 4) = 0.85 / 6.8 = 0.125.
    double confidence = (score - runnerUp) / std::max(std::fabs(score) + 1.0, 4.0);
    confidence = std::clamp(confidence, 0.0, 1.0);
    return {totals[winner].mode, totals[winner].scaleType, score, confidence};
}

}  // namespace tonquill
