/*
 * Computes the raw score of a chord suggestion as a sum of terms: corpus transition probability,
 * root motion, voice leading, and size fit against the context's average tone count. Extra terms
 * apply by relation kind or category: dominant colour and resolution, semitone approach,
 * diminished size, modal interchange and chromatic mediant. Smart suggestions instead get a small
 * clamped adjustment of their existing score. The SuggestionContextCache supplies the per-context
 * aggregates, so many suggestions can be scored against one context without recomputing them: the
 * average tone and interval counts, the Roman tokens of the neighbours, the best root motion and
 * the played-before lookup. The file also removes diatonic suggestions on one root whose interval
 * lists nest, leaving the one whose size is nearest the average.
 */
#include "tonquill/generation/suggestions/scoring.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tonquill/generation/corpus/roman.hpp"
#include "tonquill/generation/suggestions/list_passes.hpp"
#include "tonquill/generation/suggestions/score_terms.hpp"

namespace tonquill {

namespace {

using namespace relation_kind;

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// With no slash, find gives npos and substr keeps the whole token, so callers detect a cut by
// comparing the result with the original.
std::string beforeSlash(std::string const& token) { return token.substr(0, token.find('/')); }

// k = 1 (secondary dominant) or 2 (tritone substitute) get one value each.
double byKind(int k, double tritone, double dominant) { return k == kTritoneSub ? tritone : dominant; }

// Probability of moving from the last previous chord's Roman token to the candidate's. It is zero
// with no corpus, an empty bigram table or no previous chord.
double corpusProbability(ChordSuggestion const& s, SuggestionContextCache const& cache, ChordCorpus const* corpus) {
    auto const& context = cache.context();
    if (corpus == nullptr || corpus->bigramRowCount() == 0 || context.previousChords.empty()) return 0.0;
    std::string const& prevRoman = cache.previousToken();
    std::string const candRoman = corpusRomanForChord(s.chord, context.key, context.keyRootSpelling);
    double p = corpus->getTransitionProb(prevRoman, candRoman);
    // On a miss it backs off to slash-stripped tokens: stripping one side keeps 0.8 of the hit and
    // stripping both keeps 0.6. For example, a 0.1 hit on the stripped previous token gives 0.08.
    if (p == 0.0) {
        std::string const prevBase = beforeSlash(prevRoman);
        std::string const candBase = beforeSlash(candRoman);
        bool const prevCut = prevBase != prevRoman;
        bool const candCut = candBase != candRoman;
        if (prevCut) p = std::max(p, 0.8 * corpus->getTransitionProb(prevBase, candRoman));
        if (candCut) p = std::max(p, 0.8 * corpus->getTransitionProb(prevRoman, candBase));
        if (prevCut && candCut) p = std::max(p, 0.6 * corpus->getTransitionProb(prevBase, candBase));
    }
    // A next chord can only raise p, through the trigram probability or 0.6 of its stripped form.
    // It is skipped while p is still zero, so a candidate with no bigram evidence stays at zero.
    if (context.nextChord && p > 0.0) {
        std::string const& nextRoman = cache.nextToken();
        double t = corpus->getTransitionProbWithContext(prevRoman, candRoman, nextRoman);
        if (t == 0.0) {
            t = 0.6 * corpus->getTransitionProbWithContext(beforeSlash(prevRoman), beforeSlash(candRoman),
                                                           beforeSlash(nextRoman));
        }
        p = std::max(p, t);
    }
    return p;
}

// A small preference by dominant quality symbol: plain 7 is highest, stacked alterations are
// lowest, and unlisted symbols get nothing.
double dominantExtensionBonus(std::string_view q) {
    if (q == "7") return 0.032;
    if (q == "9") return 0.026;
    if (q == "7sus4") return 0.018;
    if (q == "13" || q == "9sus4") return 0.012;
    if (q == "7#11") return 0.008;
    if (isOneOf(q, {"7b9", "7#9", "7#5", "7b13", "13b9"})) return 0.006;
    if (isOneOf(q, {"9#11", "13sus4", "7#5b9", "7b9b13", "7#9b13", "7alt"})) return 0.004;
    return 0.0;
}

// Scores how well a dominant quality suits its target's family, with separate values for secondary
// dominants and tritone substitutes. The checks run in order and the first matching group decides.
// For example, 7#11 as a tritone substitute into a major target returns 0.048 before the general
// sharp11 penalty is reached.
double targetFit(std::string_view q, int k, QualityFamily target) {
    bool const altered = isOneOf(q, {"7b9", "7#9", "7#5", "13b9", "7b13"});
    bool const sharp11 = isOneOf(q, {"7#11", "9#11", "13#11"});
    bool const sus = isOneOf(q, {"7sus4", "9sus4", "13sus4"});
    bool const ext = isOneOf(q, {"9", "13"});
    bool const dom7 = q == "7";
    bool const multi = isOneOf(q, {"7alt", "7#5b9", "7b9b13", "7#9b13"});
    bool const tritone = k == kTritoneSub;
    switch (target) {
        case QualityFamily::Minor:
            if (tritone && sharp11) return 0.032;
            if (altered) return byKind(k, 0.018, 0.034);
            if (multi) return byKind(k, 0.006, 0.026);
            if (dom7) return byKind(k, 0.02, 0.012);
            if (ext) return byKind(k, 0.004, -0.02);
            if (sharp11) return -0.032;
            if (sus) return byKind(k, 0.004, -0.014);
            return 0.0;
        case QualityFamily::Major:
            if (tritone && sharp11) return 0.048;
            if (dom7) return byKind(k, 0.026, 0.04);
            if (q == "9") return byKind(k, 0.02, 0.034);
            if (q == "13") return byKind(k, 0.014, 0.018);
            if (sus) return byKind(k, 0.012, 0.006);
            if (sharp11) return -0.018;
            // Altered colours into a major target cost far more on a secondary dominant: 7b9 gives
            // -0.08 against -0.018 as a tritone substitute.
            if (altered) return byKind(k, -0.018, -0.08);
            if (multi) return byKind(k, -0.024, -0.09);
            return 0.0;
        case QualityFamily::Dominant:
            if (tritone && sharp11) return 0.04;
            if (sus) return 0.024;
            if (dom7) return 0.022;
            if (ext) return 0.018;
            if (sharp11) return 0.004;
            if (altered) return byKind(k, 0.01, 0.006);
            return 0.0;
        case QualityFamily::Diminished:
        case QualityFamily::HalfDiminished:
        case QualityFamily::Augmented:
        case QualityFamily::Suspended:
        case QualityFamily::Other:
            if (dom7) return 0.008;
            if (sharp11 || sus || ext) return 0.004;
            if (multi) return -0.01;
            return 0.0;
    }
    return 0.0;
}

// These are the five interval values that colourScore, dominantShape and the altered-count
// penalties treat as altered tensions.
bool isAlteredTension(int interval) {
    return interval == 8 || interval == 13 || interval == 15 || interval == 18 || interval == 20;
}

int alteredTensionCount(std::vector<int> const& colours) {
    return static_cast<int>(std::count_if(colours.begin(), colours.end(), isAlteredTension));
}

// Columns of the weights below: the target's class, 0 major, 1 minor, 2 dominant, 3 other.
double colourWeight(int interval, QualityFamily target, int k) {
    // For several intervals a major target (column 0) takes a negative weight, smaller in size for
    // tritone substitutes. For example, interval 13 into a major target gives -0.03 for a
    // secondary dominant and -0.01 for a tritone substitute.
    bool const tritone = k == kTritoneSub;
    // The arrays below are indexed by this value, so it must lie in 0..3.
    int const column = suggestionFamilyClass(target);
    switch (interval) {
        case 5: return column == 2 ? 0.008 : 0.002;
        case 8:
        case 20: {
            constexpr double w[] = {0.0, 0.008, 0.001, 0.001};
            return column == 0 ? (tritone ? -0.008 : -0.026) : w[column];
        }
        case 13: {
            constexpr double w[] = {0.0, 0.01, 0.002, 0.002};
            return column == 0 ? (tritone ? -0.01 : -0.03) : w[column];
        }
        case 14: {
            constexpr double w[] = {0.008, 0.004, 0.008, 0.004};
            return w[column];
        }
        case 15: {
            constexpr double w[] = {0.0, 0.008, 0.0, 0.0};
            return column == 0 ? (tritone ? -0.012 : -0.032) : w[column];
        }
        // Here the kind flips the sign: the weight is positive for every column on a tritone
        // substitute, and negative except for dominant targets otherwise.
        case 18: {
            constexpr double forTritone[] = {0.026, 0.016, 0.026, 0.008};
            constexpr double forDominant[] = {-0.006, -0.006, 0.004, -0.006};
            return tritone ? forTritone[column] : forDominant[column];
        }
        case 21: {
            constexpr double w[] = {0.006, 0.002, 0.006, 0.002};
            return w[column];
        }
        default: return 0.0;
    }
}

// Returns the smallest circular pitch-class distance from x to any member of list, in 0..6; an
// empty list yields 6. For example, x 11 against y 1 gives d 10 and then 12 - 10 = 2.
int nearestDistance(PitchClass x, std::vector<PitchClass> const& list) {
    int best = 6;
    for (PitchClass y : list) {
        int const d = std::abs(static_cast<int>(x) - static_cast<int>(y));
        best = std::min(best, std::min(d, 12 - d));
    }
    return best;
}

double colourScore(Chord const& s, Chord const& next, QualityFamily target, int k) {
    auto const colours = colorIntervals(s);
    // With no colour tones there is no term; this also guarantees values is non-empty when
    // values[0] is read below.
    if (colours.empty()) return 0.0;
    auto const B = chordPitchClassList(next);
    std::vector<double> values;
    double unresolved = 0.0;
    for (int c : colours) {
        auto const x = static_cast<PitchClass>((s.root + c) % 12);
        int const dist = nearestDistance(x, B);
        // A step resolution (distance 1) pays most at 0.032, a held common tone 0.018 and a whole
        // step 0.012. Anything farther costs 0.022.
        double value = dist == 0 ? 0.018 : dist == 1 ? 0.032 : dist == 2 ? 0.012 : -0.022;
        value += colourWeight(c, target, k);
        if (isAlteredTension(c)) {
            if (dist == 0) value -= 0.01;
            // A held altered tension loses 0.01. One left more than a whole step from every tone
            // of next adds 0.03 to a penalty taken after combining.
            if (dist > 2) unresolved += 0.03;
        }
        if (c == 5 && dist == 0) value -= 0.01;
        values.push_back(value);
    }
    // The best value counts fully and the second adds 15% when positive. Every negative value is
    // added again at 70%, and each tone past the first costs 0.04. For example, 0.05, 0.02 and
    // -0.01 give 0.05 + 0.003 - 0.007 - 0.08 = -0.034.
    std::sort(values.begin(), values.end(), std::greater<>());
    double colour = values[0];
    if (values.size() >= 2 && values[1] > 0) colour += 0.15 * values[1];
    for (double v : values) {
        if (v < 0) colour += 0.7 * v;
    }
    if (values.size() >= 2) colour -= 0.04 * static_cast<double>(values.size() - 1);
    colour -= unresolved;
    int const altered = alteredTensionCount(colours);
    // Two or more altered tensions cost 0.035 for each one beyond the first, and the total is
    // clamped to -0.1..0.11.
    if (altered >= 2) colour -= 0.035 * (altered - 1);
    return std::clamp(colour, -0.1, 0.11);
}

// Rewards tones of s that move by step into next. A tone at interval 4 a semitone from next's root
// earns 0.075, a whole step 0.03; for example, 11 into a root of 0 gives (0 - 11 + 12) % 12 = 1.
double resolutionBonus(Chord const& s, Chord const& next) {
    auto const B = chordPitchClassList(next);
    auto const t3 = firstPresentTone(next, {3, 4});
    auto const s3 = firstPresentTone(s, {4});
    auto const s7 = firstPresentTone(s, {10});
    double r = 0.0;
    if (s3) {
        int const toRoot = (static_cast<int>(next.root) - *s3 + 12) % 12;
        if (toRoot == 1 || toRoot == 11) r = 0.075;
        else if (toRoot == 2 || toRoot == 10) r = 0.03;
    }
    if (s7) {
        if (t3) {
            // down counts semitones from next's third up to s's interval-10 tone, so 1 or 2 means
            // that tone falls onto the third. For example, 5 onto 4 gives down 1 and 0.075; rising
            // by a step earns 0.035.
            int const down = (*s7 - *t3 + 12) % 12;
            int const up = (*t3 - *s7 + 12) % 12;
            if (down == 1 || down == 2) r += 0.075;
            else if (up == 1 || up == 2) r += 0.035;
        }
        // A further 0.04 is added when the interval-4 tone has a semitone neighbour in next and
        // the interval-10 tone has a step neighbour.
        if (s3 && hasSemitoneNeighbour(*s3, B) && hasStepNeighbour(*s7, B)) r += 0.04;
    }
    return r;
}

// Gives how far s's pitch-class count is from the context average; for example, 4 tones against
// 3.5 is 0.5.
double sizeDistance(Chord const& s, double averageToneCount) {
    return std::abs(static_cast<double>(chordPitchClassList(s).size()) - averageToneCount);
}

double dominantShape(Chord const& s, bool hasNext, double averageToneCount) {
    double const d = sizeDistance(s, averageToneCount);
    // The size term has tiers: within 0.25 of the average gives 0.024, within 1 gives 0.006, and
    // beyond that it falls 0.06 per extra tone down to -0.12. For example, a distance of 2 gives
    // -0.06.
    double shape = d <= 0.25 ? 0.024 : d <= 1.0 ? 0.006 : -std::min((d - 1.0) * 0.06, 0.12);
    // Without a next chord the colour tones have nothing to resolve into. So a plain chord earns
    // 0.012, one colour 0.002, and each colour beyond the first costs 0.016 up to 0.05; altered
    // tensions cost 0.008 each up to 0.03.
    if (!hasNext) {
        auto const colours = colorIntervals(s);
        auto const n = static_cast<double>(colours.size());
        shape += colours.empty() ? 0.012 : colours.size() == 1 ? 0.002 : -std::min((n - 1.0) * 0.016, 0.05);
        shape -= std::min(alteredTensionCount(colours) * 0.008, 0.03);
    }
    return shape;
}

// Counts how s's pitch classes lead into next. Common tones earn 0.006 each, at most two counted;
// tones with a semitone neighbour earn 0.018 each; tones with neither cost 0.006. One tone can
// count as both common and semitone.
double semitoneApproach(Chord const& s, Chord const& next, int k, PitchClass target) {
    auto const A = chordPitchClassList(s);
    auto const B = chordPitchClassList(next);
    if (A.empty() || B.empty()) return 0.0;
    int common = 0;
    int semi = 0;
    int loose = 0;
    for (PitchClass x : A) {
        bool const isCommon = std::find(B.begin(), B.end(), x) != B.end();
        bool const isSemi = hasSemitoneNeighbour(x, B);
        common += isCommon;
        semi += isSemi;
        loose += !isCommon && !isSemi;
    }
    double t = std::min(common, 2) * 0.006 + semi * 0.018 - loose * 0.006;
    // Adds 0.014 when the direction matches the kind: a from-below chord whose root lies one
    // semitone under the target, or a from-above chord one semitone over it.
    if ((k == kApproachFromBelow && target == (s.root + 1) % 12) ||
        (k == kApproachFromAbove && target == (s.root + 11) % 12)) {
        t += 0.014;
    }
    // Chords with more than 3.5 pitch classes are scaled by 3.5 / size; for example, 5 tones scale
    // by 0.7. The result is clamped to -0.025..0.08.
    return std::clamp(t * std::min(3.5 / static_cast<double>(A.size()), 1.0), -0.025, 0.08);
}

// Small contexts (average at most 3.25) favour chords under four tones, and large ones (at least
// 4) favour four or more. Averages in between add nothing.
double diminishedSize(Chord const& s, double avg) {
    auto const n = chordPitchClassList(s).size();
    if (avg <= 3.25) return n < 4 ? 0.035 : -0.025;
    if (avg >= 4.0) return n >= 4 ? 0.015 : -0.015;
    return 0.0;
}

// Unlisted symbols fall to Other, which borrowedFamilyFits matches only against "other".
QualityFamily interchangeFamily(std::string_view q) {
    if (isOneOf(q, {"m", "m6", "m7", "m9", "m11", "m13", "madd9"})) return QualityFamily::Minor;
    if (isOneOf(q, {"maj", "6", "add9", "maj7", "maj9", "maj13", "maj7#11"})) return QualityFamily::Major;
    // The half-diminished texts count as diminished here.
    if (isOneOf(q, {"dim", "dim7", "m7b5", "ø"})) return QualityFamily::Diminished;
    if (q == "7") return QualityFamily::Dominant;
    return QualityFamily::Other;
}

// Whether a modal interchange suggestion's borrowed family text ("major_dominant" takes both)
// names the family of its quality.
bool borrowedFamilyFits(std::string_view borrowed, QualityFamily family) {
    switch (family) {
        case QualityFamily::Major:
            return borrowed == "major" || borrowed == "major_dominant";
        case QualityFamily::Dominant:
            return borrowed == "dominant" || borrowed == "major_dominant";
        case QualityFamily::Minor:
            return borrowed == "minor";
        case QualityFamily::Diminished:
            return borrowed == "diminished";
        case QualityFamily::HalfDiminished:
        case QualityFamily::Augmented:
        case QualityFamily::Suspended:
        case QualityFamily::Other:
            return borrowed == "other";
    }
    return false;
}

// Sums a quality preference, a check against the borrowed family text, a bonus for common borrowed
// chords by scale position, a size fit and voice proximity on each side. The total is clamped to
// -0.18..0.22.
double modalInterchange(ChordSuggestion const& s, SuggestionContextCache const& cache) {
    auto const& context = cache.context();
    std::string_view const q = s.chord.quality.symbol;
    QualityFamily const family = interchangeFamily(q);
    double m = 0.0;
    if (isOneOf(q, {"maj", "m"})) m += 0.022;
    else if (isOneOf(q, {"m7", "maj7", "m6"})) m += 0.02;
    else if (isOneOf(q, {"6", "add9", "madd9"})) m += 0.014;
    else if (isOneOf(q, {"m9", "maj9"})) m += 0.01;
    else if (isOneOf(q, {"dim", "dim7", "m7b5"})) m += 0.008;
    else if (q == "7") m += 0.006;
    else if (isOneOf(q, {"m11", "maj13"})) m += 0.0;
    else if (isOneOf(q, {"m13", "maj7#11"})) m -= 0.012;
    else m -= 0.02;

    // Here targetQuality is read as the borrowed family text; when it is empty, the ±0.045 check
    // is skipped.
    if (!s.targetQuality.empty()) {
        m += borrowedFamilyFits(s.targetQuality, family) ? 0.045 : -0.045;
    }

    // d is the root's distance above the tonic in semitones, 0..11. For example, root 5 in a key
    // on 7 gives (5 - 7 + 12) % 12 = 10.
    int const d = (static_cast<int>(s.chord.root) - context.key.tonic + 12) % 12;
    if (context.key.mode == Mode::Minor) {
        if (d == 9 && isOneOf(q, {"m", "m7"})) m += 0.024;
        else if (d == 5 && isOneOf(q, {"maj", "6", "maj7"})) m += 0.05;
        else if (d == 0 && isOneOf(q, {"maj", "maj7"})) m += 0.05;
    } else {
        if (d == 0 && isOneOf(q, {"m", "m7"})) m += 0.02;
        else if (d == 1 && isOneOf(q, {"maj7", "maj7#11"})) m += 0.05;
        else if (d == 3 && isOneOf(q, {"maj7", "maj9"})) m += 0.05;
        else if (d == 5 && isOneOf(q, {"m", "m6", "m7"})) m += 0.08;
        else if (d == 8 && isOneOf(q, {"maj7", "maj9"})) m += 0.06;
        else if (d == 10 && isOneOf(q, {"maj", "7"})) m += 0.064;
    }

    double const size = sizeDistance(s.chord, cache.averageToneCount());
    // Size tiers: 0.034 within 0.25, 0.01 within 1, then -0.075 per extra tone down to -0.155.
    m += size <= 0.25 ? 0.034 : size <= 1.0 ? 0.01 : -std::min((size - 1.0) * 0.075, 0.155);

    if (!context.previousChords.empty()) m += voiceProximityScore(context.previousChords.back(), s.chord, 0.03);
    if (context.nextChord) m += voiceProximityScore(s.chord, *context.nextChord, 0.034);
    return std::clamp(m, -0.18, 0.22);
}

// Families as listedQualityFamily reads them: Major, Minor, Dominant or Other.
double mediantFamilyFit(QualityFamily own, QualityFamily other, double same, double dominant, double otherDominant,
                        double rest) {
    // Other on either side gives 0. Otherwise a matching family earns same, a dominant own chord
    // takes dominant, a dominant neighbour takes otherDominant, and any other mismatch takes rest.
    if (own == QualityFamily::Other || other == QualityFamily::Other) return 0.0;
    if (other == own) return same;
    if (own == QualityFamily::Dominant) return dominant;
    if (other == QualityFamily::Dominant) return otherDominant;
    return rest;
}

// Sums a quality preference, family agreement and common tones with each neighbour, a size fit,
// and a penalty for an isolated dominant. The sum is clamped to -0.24..0.18, and voice proximity
// is then added outside the clamp.
double chromaticMediant(ChordSuggestion const& s, SuggestionContextCache const& cache) {
    auto const& context = cache.context();
    std::string_view const q = s.chord.quality.symbol;
    QualityFamily const family = listedQualityFamily(q);
    double v = 0.0;
    if (isOneOf(q, {"maj", "m"})) v += 0.02;
    else if (isOneOf(q, {"m7", "maj7"})) v += 0.018;
    else if (isOneOf(q, {"add9", "madd9"})) v += 0.016;
    else if (isOneOf(q, {"m9", "maj9"})) v += 0.014;
    else if (isOneOf(q, {"6", "m6"})) v += 0.012;
    else if (isOneOf(q, {"7", "m11", "maj13"})) v += 0.004;
    else if (q == "9") v += 0.0;
    else if (q == "7#11") v -= 0.024;
    else if (q == "13") v -= 0.018;
    else v -= 0.03;

    bool const hasPrevious = !context.previousChords.empty();
    bool const hasNext = context.nextChord.has_value();
    std::optional<QualityFamily> previousFamily;
    std::optional<QualityFamily> nextFamily;
    if (hasPrevious) {
        Chord const& last = context.previousChords.back();
        previousFamily = listedQualityFamily(last.quality.symbol);
        v += mediantFamilyFit(family, *previousFamily, 0.04, -0.034, -0.014, -0.01);
        v += commonToneScore(last, s.chord, 0.02, 0.055);
    }
    if (hasNext) {
        nextFamily = listedQualityFamily(context.nextChord->quality.symbol);
        v += mediantFamilyFit(family, *nextFamily, 0.026, -0.0221, -0.0091, -0.0065);
        v += commonToneScore(s.chord, *context.nextChord, 0.014, 0.04);
    }
    double const size = sizeDistance(s.chord, cache.averageToneCount());
    v += size <= 0.25 ? 0.03 : size <= 1.0 ? 0.01 : -std::min((size - 1.0) * 0.07, 0.14);
    // An empty optional compares unequal to Dominant, so a dominant quality with no neighbours at
    // all still takes the 0.125 penalty.
    if (family == QualityFamily::Dominant && previousFamily != QualityFamily::Dominant &&
        nextFamily != QualityFamily::Dominant) {
        v -= 0.125;
        if (q == "13" || q == "7#11") v -= 0.04;
    }
    double score = std::clamp(v, -0.24, 0.18);

    // With both neighbours the weaker side counts most: 70% of the smaller proximity plus 15% of
    // their sum. For example, 0.04 and 0.02 give 0.014 + 0.009 = 0.023. With only a previous chord
    // 65% is added; with only a next chord nothing is.
    if (hasPrevious) {
        double const pv = voiceProximityScore(context.previousChords.back(), s.chord, 0.045);
        if (hasNext) {
            double const nv = voiceProximityScore(s.chord, *context.nextChord, 0.055);
            score += std::min(pv, nv) * 0.7 + (pv + nv) * 0.15;
        } else {
            score += pv * 0.65;
        }
    }
    return score;
}

// A smart suggestion keeps its generator score, nudged by voice leading from the previous chord
// and by its interval count against the context average, then clamped to 0..1.
double smartScore(ChordSuggestion const& s, SuggestionContextCache const& cache) {
    auto const& context = cache.context();
    double const vlPrev =
        context.previousChords.empty() ? 0.0 : voiceLeadingBonus(context.previousChords.back(), s.chord);
    double const d = static_cast<double>(s.chord.quality.intervals.size()) - cache.averageIntervalCount();
    // Within half an interval of the average adds 0.02, and larger adds 0.01. Smaller takes 0.02
    // per interval down to -0.03; for example, d = -1 gives -0.02.
    double const sizeTerm = std::abs(d) <= 0.5 ? 0.02 : d > 0.5 ? 0.01 : std::max(d * 0.02, -0.03);
    return std::clamp(s.score + vlPrev + sizeTerm, 0.0, 1.0);
}

}  // namespace

// This builds a temporary cache only to read its average.
double averageContextToneCount(SuggestionContext const& context) {
    return SuggestionContextCache(context).averageToneCount();
}

// Each call builds its own cache, so scoring a whole list through one shared cache avoids
// recomputing the aggregates.
double scoreSuggestion(ChordSuggestion const& s, SuggestionContext const& context, ChordCorpus const* corpus) {
    return scoreSuggestion(s, SuggestionContextCache(context), corpus);
}

double scoreSuggestion(ChordSuggestion const& s, SuggestionContextCache const& cache, ChordCorpus const* corpus) {
    if (s.category == SuggestionCategory::Smart) return smartScore(s, cache);

    auto const& context = cache.context();
    int const k = s.relationKind;
    bool const dominantKind = k == kSecondaryDominant || k == kTritoneSub;
    bool const hasPrevious = !context.previousChords.empty();
    Chord const* next = context.nextChord ? &*context.nextChord : nullptr;
    // This holds only when the suggestion names a target root and that root equals the next
    // chord's root.
    bool const targetsNext = next && s.targetRoot && *s.targetRoot == next->root;
    std::string_view const q = s.chord.quality.symbol;
    double const avgTones = cache.averageToneCount();

    double const vlPrev = hasPrevious ? voiceLeadingBonus(context.previousChords.back(), s.chord) : 0.0;
    // Voice leading into next counts for relation-free suggestions, for kinds above
    // approach-from-above, and for any kind aimed at the next chord. Dominant and approach chords
    // aimed elsewhere get none.
    double const vlNext =
        next && (k == kNone || k > kApproachFromAbove || targetsNext) ? voiceLeadingBonus(s.chord, *next) : 0.0;
    // A chord that leads well both ways, each side at least 0.025, gets half the smaller side,
    // capped at 0.03.
    double const both = vlPrev >= 0.025 && vlNext >= 0.025 ? std::min(std::min(vlPrev, vlNext) * 0.5, 0.03) : 0.0;

    double const sizeGap = sizeDistance(s.chord, avgTones);
    // Within one tone of the average adds 0.026; beyond that it takes 0.08 per extra tone down to
    // -0.16. For example, a distance of 2.5 gives -0.12.
    double const sizeTerm = sizeGap <= 1.0 ? 0.026 : -std::min((sizeGap - 1.0) * 0.08, 0.16);

    double const p = corpusProbability(s, cache, corpus);
    // Dominant kinds scale the corpus probability by 1.65 and add 0.02, while others take it with
    // a 0.02 floor. For example, p 0.1 gives 0.185 for a dominant and 0.1 otherwise.
    double base = dominantKind ? 1.65 * p + 0.02 : std::max(p, 0.02);

    if (next) {
        base += 0.15 * rootMotionScore(s.chord.root, next->root);
        if (s.targetRoot) {
            // Aimed at the next chord, a secondary dominant gets 0.32, tritone substitutes and
            // approach chords 0.3, and others 0.12. Aimed elsewhere, approach chords lose 0.6 and
            // dominants 0.06.
            if (targetsNext) {
                base += k == kSecondaryDominant                                             ? 0.32
                        : (k == kTritoneSub || k == kApproachFromBelow || k == kApproachFromAbove) ? 0.3
                                                                                                  : 0.12;
            } else {
                base += (k == kApproachFromBelow || k == kApproachFromAbove) ? -0.6 : dominantKind ? -0.06 : 0.0;
            }
        }
    }
    if (hasPrevious) base += 0.1 * cache.bestRootMotionFromPrevious(s.chord.root);

    QualityFamily const target = targetQualityFamily(s.targetQuality);
    double const extension = dominantKind ? dominantExtensionBonus(q) : 0.0;
    // targetFit applies only to dominant kinds that have no next chord or that aim at it.
    double const fit = dominantKind && (!next || targetsNext) ? targetFit(q, k, target) : 0.0;
    double const shape = dominantKind ? dominantShape(s.chord, next != nullptr, avgTones) : 0.0;

    double S = base + sizeTerm + 0.8 * vlNext + vlPrev + both + extension + fit + shape;

    if (dominantKind) {
        // This stacks on the base adjustment above, so a dominant aimed away from the next chord
        // drops by 0.66 in all.
        if (next) S += targetsNext ? 0.34 : -0.6;
        if (hasPrevious) S += toneMotionScore(context.previousChords.back(), s.chord, 0.006, 0.011, 0.004);
        // Tone motion, resolution and colour are measured only against the chord the dominant
        // actually resolves into.
        if (targetsNext) {
            S += toneMotionScore(s.chord, *next, 0.004, 0.017, 0.006);
            S += resolutionBonus(s.chord, *next);
            S += colourScore(s.chord, *next, target, k);
        }
    }
    if ((k == kApproachFromBelow || k == kApproachFromAbove) && targetsNext) {
        // targetsNext implies both next and targetRoot are set, so both dereferences are valid
        // here.
        S += semitoneApproach(s.chord, *next, k, *s.targetRoot);
    }
    if (s.category == SuggestionCategory::DiminishedApproach) S += diminishedSize(s.chord, avgTones);
    if (k == kModalInterchange) S += modalInterchange(s, cache);
    if (k == kChromaticMediant) S += chromaticMediant(s, cache);

    // A root and quality the cache reports as already played costs 0.1, and an exact copy of the
    // next chord costs another 0.1; the total is left unclamped.
    if (cache.playedBefore(s.chord.root, s.chord.quality.symbol)) S -= 0.1;
    if (next && next->root == s.chord.root && next->quality.symbol == s.chord.quality.symbol) S -= 0.1;
    return S;
}

void applyContextSubsumption(std::vector<ChordSuggestion>& list, SuggestionContext const& context) {
    applyContextSubsumption(list, averageContextToneCount(context));
}

// Compares diatonic suggestions pairwise. Two on one root with different interval counts compete
// when the shorter list is contained in the longer one, which std::includes assumes are sorted.
void applyContextSubsumption(std::vector<ChordSuggestion>& list, double averageToneCount) {
    std::vector<bool> drop(list.size(), false);
    auto const nests = [](std::vector<int> const& shorter, std::vector<int> const& longer) {
        return std::includes(longer.begin(), longer.end(), shorter.begin(), shorter.end());
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (drop[i] || list[i].category != SuggestionCategory::Diatonic) continue;
        auto const& a = list[i].chord;
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (drop[j] || list[j].category != SuggestionCategory::Diatonic) continue;
            auto const& b = list[j].chord;
            auto const& ai = a.quality.intervals;
            auto const& bi = b.quality.intervals;
            if (b.root != a.root || ai.size() == bi.size()) continue;
            bool const qualifies = ai.size() < bi.size() ? nests(ai, bi) : nests(bi, ai);
            if (!qualifies) continue;
            double const di = std::abs(static_cast<double>(ai.size()) - averageToneCount);
            double const dj = std::abs(static_cast<double>(bi.size()) - averageToneCount);
            // On a tie the smaller chord goes; for example, an average of 3.5 against 3 and 4
            // intervals ties at 0.5 and keeps the 4. When i loses, the inner scan stops, since i
            // can no longer subsume anything.
            if (dj < di || (di == dj && ai.size() < bi.size())) {
                drop[i] = true;
                break;
            }
            // Here j loses and the scan goes on with i still standing.
            drop[j] = true;
        }
    }
    // Removal happens once at the end, so indices stay valid throughout the scan.
    compactByDropMask(list, drop);
}

}  // namespace tonquill
