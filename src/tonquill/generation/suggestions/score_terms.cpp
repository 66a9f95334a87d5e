/*
 * Pure pitch-class measures that turn a pair of chords into small score terms. Each chord becomes
 * a list of pitch classes (root plus each quality interval, mod 12). The terms count shared tones,
 * semitone and whole-tone neighbours, or circular distances between the two lists, then scale and
 * cap the total. The family-class functions map quality text to the class numbers 0..3. Nothing is
 * shared between calls.
 */
#include "tonquill/generation/suggestions/score_terms.hpp"

#include <algorithm>
#include <cstdlib>

namespace tonquill {

namespace {

PitchClass shifted(int pc, int by) { return static_cast<PitchClass>(pitchClassOfSemitones(pc + by)); }

bool contains(std::vector<PitchClass> const& list, PitchClass pc) {
    return std::find(list.begin(), list.end(), pc) != list.end();
}

// Unlike chordPitchClassList, repeats are kept, so an interval list with 0 and 12 yields the root
// twice.
std::vector<PitchClass> tonesWithRepeats(Chord const& chord) {
    std::vector<PitchClass> tones;
    tones.reserve(chord.quality.intervals.size());
    for (int interval : chord.quality.intervals) tones.push_back(shifted(chord.root, interval));
    return tones;
}

// The pitch class of the last interval in the list, if any.
std::optional<PitchClass> lastToneOf(Chord const& chord, int first, int second) {
    std::optional<PitchClass> tone;
    for (int interval : chord.quality.intervals) {
        if (interval == first || interval == second) tone = shifted(chord.root, interval);
    }
    return tone;
}

// Shortest way round the twelve-tone circle, 0..6; 1 and 11 give |1 - 11| = 10, then min(10, 2) =
// 2.
int circularDistance(PitchClass a, PitchClass b) {
    int const d = std::abs(static_cast<int>(a) - static_cast<int>(b));
    return std::min(d, 12 - d);
}

int nearestDistance(PitchClass x, std::vector<PitchClass> const& list) {
    // Starts at 6, the largest circular distance, so an empty list gives 6.
    int best = 6;
    for (PitchClass y : list) best = std::min(best, circularDistance(x, y));
    return best;
}

}  // namespace

std::vector<PitchClass> chordPitchClassList(Chord const& chord) {
    std::vector<PitchClass> tones;
    tones.reserve(chord.quality.intervals.size());
    for (int interval : chord.quality.intervals) {
        PitchClass const pc = shifted(chord.root, interval);
        if (!contains(tones, pc)) tones.push_back(pc);
    }
    return tones;
}

double rootMotionScore(PitchClass from, PitchClass to) {
    // Adding 12 keeps the difference non-negative for pitch classes 0..11; G (7) to C (0) gives (0
    // - 7 + 12) % 12 = 5 → 0.3.
    switch ((static_cast<int>(to) - static_cast<int>(from) + 12) % 12) {
        case 0: return 0.1;
        case 2: return 0.15;
        case 5: return 0.3;
        case 7: return 0.25;
        case 10: return 0.15;
        default: return 0.0;
    }
}

double voiceLeadingBonus(Chord const& a, Chord const& b) {
    auto const aThird = lastToneOf(a, 3, 4);
    auto const aSeventh = lastToneOf(a, 10, 11);
    auto const bThird = lastToneOf(b, 3, 4);
    auto const bSeventh = lastToneOf(b, 10, 11);
    auto const A = tonesWithRepeats(a);
    auto const B = tonesWithRepeats(b);

    // Near-identical chords earn nothing: C to Cmaj7 has m = 3 and 3 shared tones, a ratio of 1 >
    // 0.75, so 0. Repeats in A are counted, so the ratio can exceed 1.
    std::size_t const m = std::min(A.size(), B.size());
    auto const shared = std::count_if(A.begin(), A.end(), [&B](PitchClass x) { return contains(B, x); });
    if (m >= 1 && static_cast<double>(shared) / static_cast<double>(m) > 0.75) return 0.0;

    double bonus = 0.0;
    if (aThird && contains(B, *aThird)) bonus += 0.02;
    if (aSeventh && contains(B, *aSeventh)) bonus += 0.02;
    // The seventh of a falling a semitone to b's third gives the largest bonus: G7's F (5) to C's
    // E (4) adds 0.03.
    if (aSeventh && bThird && *bThird == shifted(*aSeventh, -1)) bonus += 0.03;
    if (aThird && bSeventh && *bSeventh == shifted(*aThird, -1)) bonus += 0.02;

    int moving = 0;
    // Only a's non-guide tones with a semitone neighbour in b are counted, and at most two count,
    // so this part adds up to 0.02.
    for (PitchClass x : A) {
        if ((aThird && x == *aThird) || (aSeventh && x == *aSeventh)) continue;
        if (hasSemitoneNeighbour(x, B)) ++moving;
    }
    return bonus + 0.01 * std::min(moving, 2);
}

double toneMotionScore(Chord const& a, Chord const& b, double wCommon, double wSemitone, double wWhole) {
    auto const A = chordPitchClassList(a);
    auto const B = chordPitchClassList(b);
    if (A.empty() || B.empty()) return 0.0;
    int common = 0;
    int semitone = 0;
    int whole = 0;
    for (PitchClass x : A) {
        if (contains(B, x)) ++common;
        if (hasSemitoneNeighbour(x, B)) ++semitone;
        if (contains(B, shifted(x, 2)) || contains(B, shifted(x, -2))) ++whole;
    }
    double const raw = common * wCommon + semitone * wSemitone + whole * wWhole;
    // Each side scales by min(4 / size, 1), damping chords with more than four distinct tones
    // (five tones → 0.8); the result never exceeds 0.08.
    double const scaleB = std::min(4.0 / static_cast<double>(B.size()), 1.0);
    double const scaleA = std::min(4.0 / static_cast<double>(A.size()), 1.0);
    return std::min(scaleB * raw * scaleA, 0.08);
}

double voiceProximityScore(Chord const& a, Chord const& b, double w) {
    auto const A = chordPitchClassList(a);
    auto const B = chordPitchClassList(b);
    if (A.empty() || B.empty()) return 0.0;
    double sum = 0.0;
    for (PitchClass x : A) sum += nearestDistance(x, B);
    // The average distance from each of a's tones to the nearest of b's, between 0 and 6.
    double const avg = sum / static_cast<double>(A.size());
    double factor = 0.0;
    // Bands: up to 0.75 gives the full w, up to 1.25 gives 0.72, up to 2 gives 0.42, up to 3 gives
    // 0.16, and beyond 3 gives nothing.
    if (avg <= 0.75) factor = w;
    else if (avg <= 1.25) factor = 0.72 * w;
    else if (avg <= 2.0) factor = 0.42 * w;
    else if (avg <= 3.0) factor = 0.16 * w;
    // Each tone of size difference costs 8%, up to 35%: 3 against 5 tones keeps 0.84 of the
    // factor.
    double const sizeGap = std::abs(static_cast<double>(A.size()) - static_cast<double>(B.size()));
    return (1.0 - std::min(sizeGap * 0.08, 0.35)) * factor;
}

double commonToneScore(Chord const& a, Chord const& b, double w, double cap) {
    auto const A = chordPitchClassList(a);
    auto const B = chordPitchClassList(b);
    if (A.empty() || B.empty()) return 0.0;
    auto const common = std::count_if(A.begin(), A.end(), [&B](PitchClass x) { return contains(B, x); });
    // Damped by the larger chord's size, then capped by the caller's cap.
    double const scale = std::min(4.0 / static_cast<double>(std::max(A.size(), B.size())), 1.0);
    return std::min(static_cast<double>(common) * w * scale, cap);
}

QualityFamily targetQualityFamily(std::string_view text) {
    // "maj" is tested before the "m" prefix, since "maj7" also starts with "m"; every other
    // "m"-prefixed text, "m7b5" included, reads Minor. Text reaching the next test counts as
    // Dominant if it holds a 7 anywhere, starts with 9, 11 or 13, or contains "sus".
    if (text.empty() || text.starts_with("maj")) return QualityFamily::Major;
    if (text == "m" || text == "-" || text.starts_with("m")) return QualityFamily::Minor;
    if (text == "sus4" || text.find('7') != std::string_view::npos || text.starts_with("9") ||
        text.starts_with("11") || text.starts_with("13") || text.find("sus") != std::string_view::npos) {
        return QualityFamily::Dominant;
    }
    return QualityFamily::Other;
}

QualityFamily listedQualityFamily(std::string_view symbol) {
    // Exact matches only, so "maj7#11", "m7b5" or an empty symbol fall through to Other.
    for (std::string_view s : {"maj", "6", "maj7", "maj9", "add9", "maj13"}) {
        if (symbol == s) return QualityFamily::Major;
    }
    for (std::string_view s : {"m", "m6", "m7", "m9", "madd9", "m11"}) {
        if (symbol == s) return QualityFamily::Minor;
    }
    for (std::string_view s : {"7", "9", "13", "7#11"}) {
        if (symbol == s) return QualityFamily::Dominant;
    }
    return QualityFamily::Other;
}

// Every family other than major, minor and dominant shares class 3; the return after the switch
// covers values outside the listed enumerators.
int suggestionFamilyClass(QualityFamily family) {
    switch (family) {
        case QualityFamily::Major:
            return 0;
        case QualityFamily::Minor:
            return 1;
        case QualityFamily::Dominant:
            return 2;
        case QualityFamily::Diminished:
        case QualityFamily::HalfDiminished:
        case QualityFamily::Augmented:
        case QualityFamily::Suspended:
        case QualityFamily::Other:
            return 3;
    }
    return 3;
}

int qualityFamilyClass(std::string_view text) { return suggestionFamilyClass(targetQualityFamily(text)); }

int qualityListClass(std::string_view symbol) { return suggestionFamilyClass(listedQualityFamily(symbol)); }

// Cmaj7 {0, 4, 7, 11} gives [11]; a 4th (5) counts as colour only without a major third, so {0, 5,
// 7, 10} gives [5].
std::vector<int> colorIntervals(Chord const& chord) {
    auto const& intervals = chord.quality.intervals;
    bool const majorThird = std::find(intervals.begin(), intervals.end(), 4) != intervals.end();
    std::vector<int> colours;
    for (int interval : intervals) {
        if (interval == 0 || interval == 4 || interval == 7 || interval == 10) continue;
        if (interval == 5 && majorThird) continue;
        colours.push_back(interval);
    }
    return colours;
}

// The caller's interval order is the priority: the first listed interval the chord holds decides
// the tone.
std::optional<PitchClass> firstPresentTone(Chord const& chord, std::vector<int> const& intervals) {
    auto const& own = chord.quality.intervals;
    for (int interval : intervals) {
        if (std::find(own.begin(), own.end(), interval) != own.end()) return shifted(chord.root, interval);
    }
    return std::nullopt;
}

bool hasSemitoneNeighbour(PitchClass x, std::vector<PitchClass> const& list) {
    return contains(list, shifted(x, 1)) || contains(list, shifted(x, -1));
}

// True when some tone of the list lies one or two semitones above or below x.
bool hasStepNeighbour(PitchClass x, std::vector<PitchClass> const& list) {
    return hasSemitoneNeighbour(x, list) || contains(list, shifted(x, 2)) || contains(list, shifted(x, -2));
}

}  // namespace tonquill
