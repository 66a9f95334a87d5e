// Key detection: every candidate key is scored against facts gathered once per chord list.
#include "tonquill/theory/key_detection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "tonquill/theory/chord_quality.hpp"
#include "tonquill/theory/diatonic_chords.hpp"
#include "tonquill/theory/key_detection_table.hpp"
#include "tonquill/theory/pitch.hpp"

namespace tonquill {

namespace {

using enum QualityFamily;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Everything about one chord, and its neighbours, that no candidate key changes.
struct ChordFacts {
    int root = 0;
    QualityFamily fam = Other;
    bool majSeventh = false;
    bool melodicTonicText = false;
    bool dominantLike = false;  // dominant or suspended, or a major chord that is no major seventh
    bool hasSlashBass = false;  // a bass other than the root
    int bass = 0;
    // Weight after silencedWeight. It is finite and positive, or else 0, and a 0 keeps the chord
    // out of sounding and tones.
    double w = 0.0;
    // Position in the input list, silent chords included. The first-chord and last-chord bonuses
    // compare it with 0 and n-1.
    std::size_t index = 0;
    int nextRoot = -1;  // -1 when last in the list
    int prevRoot = -1;  // -1 when first in the list
    QualityFamily prevFam = Other;
    // A dominant-family chord whose next root lies five semitones up, as in G7 to C.
    bool fourthResolution = false;
    // A diminished or half-diminished chord whose next root lies one semitone up, as in B° to C.
    bool diminishedLeading = false;
    std::uint32_t tonesBegin = 0;  // into ChordList::tones
    std::uint32_t tonesEnd = 0;
};

struct Tone {
    int pitchClass;
    double x;  // weight x chord-tone weight of its interval
};

struct ChordList {
    std::size_t n = 0;
    // first, last and secondToLast come from the whole list, silent chords included, while the
    // scoring loops read only sounding.
    ChordFacts first;
    ChordFacts last;
    ChordFacts secondToLast;           // meaningful when n >= 2
    std::vector<ChordFacts> sounding;  // the chords with weight > 0, in list order
    std::vector<Tone> tones;
};

// Non-finite weights would turn every sum into NaN or infinity and break the ranking.
double silencedWeight(double weight) {
    return std::isfinite(weight) && weight > 0.0 ? weight : 0.0;
}


// Collects ChordFacts in two passes. The first folds each chord's own data. The second links
// neighbours, which needs every root already folded. Neighbours span the whole input, so a silent
// chord still counts as a previous or next chord.
template <typename ChordT, typename WeightOf>
ChordList gatherFacts(std::vector<ChordT> const& input, WeightOf weightOf) {
    ChordList list;
    list.n = input.size();
    if (input.empty()) return list;
    std::vector<ChordFacts> all(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        ChordT const& chord = input[i];
        ChordFacts& facts = all[i];
        std::string_view const quality = chord.quality;
        facts.index = i;
        facts.root = pitchClassOfSemitones(chord.root);
        facts.fam = qualityFamilyOf(quality);
        facts.majSeventh = isMajorSeventhFamilyQuality(quality);
        facts.melodicTonicText =
            quality == "mM7" || quality == "mM9" || quality == "mMaj7" || quality == "mMaj9";
        facts.dominantLike =
            facts.fam == Dominant || facts.fam == Suspended || (facts.fam == Major && !facts.majSeventh);
        // A bass equal to the root after folding counts as no slash bass.
        if (chord.bass && pitchClassOfSemitones(*chord.bass) != facts.root) {
            facts.hasSlashBass = true;
            facts.bass = pitchClassOfSemitones(*chord.bass);
        }
        facts.w = silencedWeight(weightOf(chord));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        ChordFacts& facts = all[i];
        if (i > 0) {
            facts.prevRoot = all[i - 1].root;
            facts.prevFam = all[i - 1].fam;
        }
        if (i + 1 < all.size()) {
            facts.nextRoot = all[i + 1].root;
            int const motion = pitchClassOfSemitones(facts.nextRoot - facts.root);
            // The motion is folded to 0-11, so C7 to F gives 5 whichever octave values the roots
            // carried.
            facts.fourthResolution = facts.fam == Dominant && motion == 5;
            facts.diminishedLeading = (facts.fam == Diminished || facts.fam == HalfDiminished) && motion == 1;
        }
    }
    list.first = all.front();
    list.last = all.back();
    if (all.size() >= 2) list.secondToLast = all[all.size() - 2];

    // Five tones per chord is only a reservation size; longer qualities just grow the vector.
    list.tones.reserve(input.size() * 5);
    for (ChordFacts& facts : all) {
        // Silent chords add no tones and are left out of sounding.
        if (facts.w <= 0.0) continue;
        // The tone range is set on facts before the copy is pushed into sounding, so that copy
        // carries it. The first, last and secondToLast copies taken above keep the range 0-0.
        facts.tonesBegin = static_cast<std::uint32_t>(list.tones.size());
        for (int interval : chordIntervalsCanonical(input[facts.index].quality)) {
            // Each tone's value is the chord weight times the table weight of its interval folded
            // to 0-11.
            list.tones.push_back({pitchClassOfSemitones(facts.root + interval),
                                  facts.w * detail::kChordToneWeights[pitchClassOfSemitones(interval)]});
        }
        facts.tonesEnd = static_cast<std::uint32_t>(list.tones.size());
        list.sounding.push_back(facts);
    }
    return list;
}

// What a candidate's mode and scale type fix, whatever its tonic.
struct CandidateShape {
    std::array<int, 12> degreeByRel{};    // scale degree 1-7 of a pitch above the tonic, or 0
    std::array<QualityFamily, 8> diatonicFamily{};  // family of the diatonic seventh chord per degree
};

// The shape is built on tonic 0, so rel equals the pitch class here; scoring re-centres through
// relOf.
CandidateShape buildShape(Mode mode, MinorScaleType scaleType) {
    Key const key{0, mode, scaleType};
    CandidateShape shape;
    for (int rel = 0; rel < 12; ++rel) {
        shape.degreeByRel[rel] = key.scaleDegree(static_cast<PitchClass>(rel));
    }
    for (int degree = 1; degree <= 7; ++degree) {
        shape.diatonicFamily[degree] = qualityFamilyOf(key.diatonicChord(degree, true).quality);
    }
    return shape;
}

CandidateShape const& shapeFor(Key const& key) {
    // The shapes are built once, on first use. A major key ignores its minorScaleType, and any
    // minor scale type other than Melodic uses the natural-minor shape.
    static std::array<CandidateShape, 3> const shapes{
        buildShape(Mode::Major, MinorScaleType::Natural),
        buildShape(Mode::Minor, MinorScaleType::Natural),
        buildShape(Mode::Minor, MinorScaleType::Melodic)};
    if (key.mode == Mode::Major) return shapes[0];
    return key.minorScaleType == MinorScaleType::Melodic ? shapes[2] : shapes[1];
}

// Relative to a major tonic: either a minor chord on rel 5, or a major, dominant or suspended
// chord on rel 3, 8 or 10. Scoring applies this test only to major candidates.
bool isBorrowedShape(int rel, QualityFamily fam) {
    return (fam == Minor && rel == 5) ||
           ((rel == 3 || rel == 8 || rel == 10) && (fam == Major || fam == Dominant || fam == Suspended));
}

// Roots on I, IV and V.
bool isPrimaryRel(int rel) { return rel == 0 || rel == 5 || rel == 7; }

// Agreement bonus and penalty against the diatonic chord of the degree.
struct Agreement {
    double a = 0.0;
    double p = 0.0;
};

Agreement diatonicAgreement(int deg, QualityFamily fam, QualityFamily famD, bool major, bool majSeventh) {
    if (deg == 0) return {};
    if (famD == fam) return {1.5, 0.0};
    if ((deg == 4 || deg == 5) && fam == Dominant && famD == Major && major) return {0.8, 0.0};
    if (deg == 5 && fam == Major && famD == Dominant) return {0.45, majSeventh ? 2.4 : 0.0};
    if (fam == HalfDiminished && famD == Diminished) return {0.7, 0.0};
    if (fam == Diminished && famD == HalfDiminished) return {0.45, 0.0};
    if (fam == Suspended && (famD == Major || famD == Minor || famD == Dominant)) return {0.35, 0.0};
    if (fam == Minor && deg == 7 && major) return {0.0, 1.8};
    if (fam == Major && deg == 5 && major) return {0.0, majSeventh ? 2.4 : 0.6};
    return {0.0, 0.6};
}

// Extra weight, used only for melodic-minor candidates. Degree 1 needs the mM7/mM9-style text, not
// just the minor family.
double melodicBonus(ChordFacts const& chord, int deg) {
    QualityFamily const fam = chord.fam;
    if (deg == 1 && chord.melodicTonicText) return 3.2;
    if (deg == 2 && fam == Minor) return 1.6;
    if (deg == 3 && fam == Augmented) return 1.8;
    if (deg == 4 && fam == Dominant) return 2.2;
    if ((deg == 6 || deg == 7) && (fam == Diminished || fam == HalfDiminished)) return 1.7;
    return 0.0;
}

// Sums a per-chord score over the sounding chords and adds whole-list cadence and mode
// adjustments. It then adds 30 times a weighted mean of table log weights for degrees, families
// and transitions. Higher is better, and the result has no fixed range.
double scoreCandidate(ChordList const& list, Key const& key) {
    std::size_t const n = list.n;
    bool const major = key.mode == Mode::Major;
    bool const minor = !major;
    bool const melodic = minor && key.minorScaleType == MinorScaleType::Melodic;
    int const mf = major ? 0 : 1;  // the tables' mode row
    QualityFamily const modeFamily = major ? Major : Minor;
    int const t = pitchClassOfSemitones(key.tonic);
    CandidateShape const& shape = shapeFor(key);
    // Roots are already folded into 0-11.
    auto relOf = [t](int pc) { return pc >= t ? pc - t : pc - t + 12; };
    std::array<int, 12> degreeAt{};  // by absolute pitch class
    // degreeAt is 1-7 for scale members and 0 for pitch classes outside the scale, so deg 0 below
    // always means chromatic.
    for (int pc = 0; pc < 12; ++pc) degreeAt[pc] = shape.degreeByRel[relOf(pc)];
    auto onTonic = [&](ChordFacts const& c) { return c.root == t && (c.fam == Suspended || c.fam == modeFamily); };

    // Melodic candidates start one point down, so a melodic reading needs more than a one-point
    // edge in the remaining terms to beat its natural-minor twin.
    double total = melodic ? -1.0 : 0.0;
    if (n == 0) return total;

    // Whole-list flags.
    double tonicWeight = 0.0;
    double totalWeight = 0.0;
    double borrowedWeight = 0.0;
    bool tonicAgrees = false;
    bool tonicDominant = false;
    bool dominantPresent = false;
    bool minorDominant = false;
    bool hasSubdominant = false;
    bool hasDominant = false;
    bool hasMinorSubdominant = false;
    int dominantCount = 0;
    // Only sounding chords set these flags, so a zero-weight chord never counts as tonic,
    // subdominant or dominant.
    for (ChordFacts const& c : list.sounding) {
        int const rel = relOf(c.root);
        if (rel == 0) {
            tonicWeight += c.w;
            if (c.fam == Suspended || c.fam == modeFamily) tonicAgrees = true;
            if (c.fam == Dominant) tonicDominant = true;
        }
        if (rel == 7) {
            hasDominant = true;
            if (c.fam == Dominant || c.fam == Suspended || (c.fam == Major && major && !c.majSeventh) ||
                (c.fam == Minor && minor)) {
                dominantPresent = true;
            }
            if (minor && c.dominantLike) minorDominant = true;
        }
        totalWeight += c.w;
        if (rel == 5) {
            hasSubdominant = true;
            if (c.fam == Minor) hasMinorSubdominant = true;
        }
        if (major && isBorrowedShape(rel, c.fam)) borrowedWeight += c.w;
        // This counts chords, not distinct roots: two G7 chords in C count twice.
        if (major && c.fam == Dominant && isPrimaryRel(rel)) ++dominantCount;
    }
    // A major candidate reads as blues when its tonic chord is dominant, at least two dominant
    // chords sit on I, IV or V, and roots on both IV and V occur.
    bool const blues =
        major && dominantCount >= 2 && tonicDominant && hasSubdominant && hasDominant;
    bool const borrowedShareHigh = totalWeight > 0.0 && borrowedWeight / totalWeight >= 0.4;
    bool const firstOnTonic = onTonic(list.first);
    bool const lastOnTonic = onTonic(list.last);
    bool const minorCadence = minor && n >= 2 && lastOnTonic &&
                              relOf(list.secondToLast.root) == 7 && list.secondToLast.dominantLike;
    // Share of the outside-tone penalty forgiven for a borrowed chord. It is largest when a tonic
    // chord agrees with the mode, and smallest when borrowed chords carry 40% or more of the
    // weight without such a tonic.
    double const reliefFactor = tonicAgrees ? 0.78 : (borrowedShareHigh ? 0.35 : 0.45);

    // Degree-sequence likelihood: per-chord terms gathered alongside the chord scores, then the
    // transitions, in that order.
    auto const& degreeLW = detail::kDegreeLogWeights[mf];
    auto const& familyLW = detail::kDegreeFamilyLogWeights[mf];
    auto const& transitionLW = detail::kDegreeTransitionLogWeights[mf];
    double num = 0.0;
    // den starts at 2 so that the start-degree and end-degree terms each count with weight one.
    double den = 2.0;
    if (!list.sounding.empty()) {
        num = detail::kStartDegreeLogWeights[mf][degreeAt[list.sounding.front().root]] +
              detail::kEndDegreeLogWeights[mf][degreeAt[list.sounding.back().root]];
    }

    for (ChordFacts const& c : list.sounding) {
        double const w = c.w;
        QualityFamily const fam = c.fam;
        int const rel = relOf(c.root);
        int const deg = degreeAt[c.root];
        int const nextRel = c.nextRoot >= 0 ? relOf(c.nextRoot) : -1;
        int const prevRel = c.prevRoot >= 0 ? relOf(c.prevRoot) : -1;
        QualityFamily const prevFam = c.prevFam;
        bool const borrowed = major && isBorrowedShape(rel, fam);
        bool const bluesChord = blues && fam == Dominant && isPrimaryRel(rel);

        double inside = 0.0;
        double outside = 0.0;
        // Each chord tone inside the scale adds 0.35 of its value; each tone outside it costs
        // 1.15.
        for (std::uint32_t k = c.tonesBegin; k < c.tonesEnd; ++k) {
            Tone const& tone = list.tones[k];
            if (degreeAt[tone.pitchClass] != 0) {
                inside += 0.35 * tone.x;
            } else {
                outside += 1.15 * tone.x;
            }
        }
        if (c.hasSlashBass) {
            if (degreeAt[c.bass] != 0) {
                inside += 0.15 * w;
            } else {
                outside += 0.25 * w;
            }
        }

        double relief = 0.0;
        if (c.fourthResolution) relief += 0.72 * outside;
        if (c.diminishedLeading) relief += 0.72 * outside;
        if (borrowed) relief += reliefFactor * outside;
        if (bluesChord) relief += 0.9 * outside;
        // The cap keeps forgiveness from turning the outside penalty into a bonus. For example, a
        // Bb7 resolving to Eb in C major, with an agreeing tonic, gets 0.72 + 0.78 of relief,
        // which is capped back to its outside value.
        relief = std::min(relief, outside);

        double s = inside - (outside - relief);
        // In-scale roots gain 0.55 per weight. Chromatic roots lose 0.85, or only 0.35 when they
        // have a borrowed shape.
        if (deg != 0) {
            s += 0.55 * w;
        } else if (borrowed) {
            s += -0.35 * w;
        } else {
            s += -0.85 * w;
        }

        Agreement const agreement =
            diatonicAgreement(deg, fam, shape.diatonicFamily[deg], major, c.majSeventh);
        double const bonus = melodic ? melodicBonus(c, deg) : 0.0;
        s += agreement.a * w;
        s -= agreement.p * w;
        s += bonus * w;

        if (rel == 0) {
            s += 4.0 * w;
            if (fam == Suspended || fam == modeFamily) {
                s += 3.0 * w;
            } else if (fam == Dominant && blues) {
                s += 2.2 * w;
            }
            // This applies only when the first input chord is sounding, since index also counts
            // silent chords.
            if (c.index == 0) s += 2.0 * w;
            bool const plainDominantTonic = fam == Dominant && !blues;
            // The final chord's arrival bonus depends on the chord before it. It is 3.2 after a
            // major, dominant or suspended V, after any IV, or after a diminished chord on the
            // leading tone. It is 2.0 after a minor v in minor, and 1.2 otherwise. A dominant
            // tonic outside blues gets 0.8 in every case.
            if (c.index == n - 1) {
                double arrival = 1.2;
                if (prevRel == 7 && (prevFam == Major || prevFam == Dominant || prevFam == Suspended)) {
                    arrival = 3.2;
                } else if (prevRel == 5 || (prevRel == 11 && (prevFam == Diminished || prevFam == HalfDiminished))) {
                    arrival = 3.2;
                } else if (prevRel == 7 && prevFam == Minor && minor) {
                    arrival = 2.0;
                }
                if (plainDominantTonic) arrival = 0.8;
                s += arrival * w;
            }
            // Lists of one or two chords lean heavily on their tonic chord, and less so when it is
            // a plain dominant.
            if (n <= 2) s += (plainDominantTonic ? 2.0 : 4.5) * w;
        } else if (rel == 2) {
            if ((fam == Minor || fam == Diminished || fam == HalfDiminished) && nextRel == 7) s += 2.2 * w;
        } else if (rel == 7) {
            bool const dominantFunction =
                fam == Dominant || fam == Suspended || (fam == Major && major && !c.majSeventh) || (fam == Minor && minor);
            if (dominantFunction) s += 2.5 * w;
            if (fam == Dominant || fam == Suspended) s += 1.6 * w;
            // G7 to C in C major earns 2.5 + 1.6 + 4.2 = 8.3 per weight here, plus another 1.4
            // below for the fourth resolution.
            if (dominantFunction && nextRel == 0) {
                s += (fam == Dominant || fam == Suspended ? 4.2 : (fam == Major ? 3.0 : 2.0)) * w;
            }
        }

        if (minor && rel == 5 && fam == Minor && nextRel == 7) s += 2.0 * w;
        if (major && rel == 5 && nextRel == 7) s += 1.5 * w;
        if ((fam == Diminished || fam == HalfDiminished) && rel == 11 && nextRel == 0) s += 2.8 * w;
        if (c.fourthResolution) s += 1.4 * w;
        if (c.diminishedLeading) s += 1.1 * w;
        if (borrowed) s += 0.8 * w;
        if (bluesChord) s += 1.1 * w;
        total += s;

        // The likelihood terms reuse the chord weights; a chromatic root indexes the tables at
        // degree 0.
        num += degreeLW[deg] * w;
        den += w;
        num += familyLW[deg][qualityFamilyCodeOf(fam)] * (0.65 * w);
        den += 0.65 * w;
    }
    // Transitions pair consecutive sounding chords, so a silent chord between two others does not
    // break their pair.
    for (std::size_t k = 1; k < list.sounding.size(); ++k) {
        num += transitionLW[degreeAt[list.sounding[k - 1].root]][degreeAt[list.sounding[k].root]] *
               0.85;
        den += 0.85;
    }
    // num/den is a weighted mean of the table log weights, scaled by 30 before it joins the total.
    double const likelihood = list.sounding.empty() ? 0.0 : num / den * 30.0;

    if (tonicWeight > 0.0) total += 0.8 * tonicWeight;
    if (major && tonicAgrees && hasSubdominant) total += dominantPresent ? 4.6 : 2.0;
    if (major) {
        // Major candidates gain 5 only when the list both starts and ends on the tonic chord.
        // Minor candidates get 1.2 for ending there and 5 more when they also start there.
        if (firstOnTonic && lastOnTonic) total += 5.0;
    } else if (lastOnTonic) {
        total += 1.2;
        if (firstOnTonic) total += 5.0;
    }
    if (minorCadence) total += 6.0;
    if (minor && tonicAgrees && hasMinorSubdominant && minorDominant) total += 3.0;
    if (blues) {
        total += 5.5;
    } else if (n >= 3 && !tonicAgrees) {
        total -= 3.2;
    }
    if (!tonicAgrees && borrowedShareHigh && !blues) total -= 1.5;
    return total + likelihood;
}

// Ranking order: higher score first; on equal scores major before minor, natural before melodic.
bool ranksBefore(ScoredKeyCandidate const& a, ScoredKeyCandidate const& b) {
    // Scores are compared exactly. Ties fall to the mode and then to the scale type, and fully
    // equal keys rank neither way.
    if (a.score != b.score) return a.score > b.score;
    if (a.key.mode != b.key.mode) return a.key.mode == Mode::Major;
    return a.key.minorScaleType == MinorScaleType::Natural &&
           b.key.minorScaleType == MinorScaleType::Melodic;
}

KeyDetectionResult detectFromFacts(ChordList const& list) {
    // An empty list yields tonic 0 major with zero score and zero confidence.
    if (list.n == 0) return {Key{0, Mode::Major, MinorScaleType::Natural}, 0.0, 0.0};

    // Twelve tonics, each as major, natural minor and melodic minor, in that order.
    std::array<ScoredKeyCandidate, 36> candidates;
    std::size_t next = 0;
    for (int tonic = 0; tonic < 12; ++tonic) {
        auto const pc = static_cast<PitchClass>(tonic);
        for (Key const key : {Key{pc, Mode::Major, MinorScaleType::Natural},
                              Key{pc, Mode::Minor, MinorScaleType::Natural},
                              Key{pc, Mode::Minor, MinorScaleType::Melodic}}) {
            double score = scoreCandidate(list, key);
            // A NaN (from extreme finite weights) would leave the ranking without an order.
            if (std::isnan(score)) score = -std::numeric_limits<double>::infinity();
            candidates[next++] = {key, score};
        }
    }

    // Only the top two matter; among fully equal candidates the earlier tonic wins.
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (ranksBefore(candidates[i], candidates[best])) best = i;
    }
    // second starts at the first index that is not best, and the loop skips best itself.
    std::size_t second = best == 0 ? 1 : 0;
    for (std::size_t i = second + 1; i < candidates.size(); ++i) {
        if (i != best && ranksBefore(candidates[i], candidates[second])) second = i;
    }

    double const bestScore = candidates[best].score;
    double const lead = bestScore - candidates[second].score;
    // The lead is scaled by the size of the best score, with a floor of 4. Best 20 and second 15
    // give 5/21, about 0.24; best 2 and second 1 give 1/4.
    double confidence = lead / std::max(std::fabs(bestScore) + 1.0, 4.0);
    if (!(confidence > 0.0)) confidence = 0.0;  // also a NaN from infinite scores
    if (confidence > 1.0) confidence = 1.0;
    return {candidates[best].key, bestScore, confidence};
}

}  // namespace

bool isHalfDiminishedQuality(std::string_view quality) {
    return contains(quality, "m7b5") || contains(quality, "ø");
}

bool isDiminishedQualityText(std::string_view quality) {
    // Half-diminished text is excluded first, so "m7b5" is never also diminished. A leading 'o'
    // counts as diminished.
    if (isHalfDiminishedQuality(quality)) return false;
    return contains(quality, "dim") || contains(quality, "°") || quality.starts_with('o');
}

bool isAugmentedQualityText(std::string_view quality) {
    return quality == "+" || contains(quality, "aug") || contains(quality, "+");
}

bool isMajorSeventhFamilyQuality(std::string_view quality) {
    for (std::string_view marker : {"maj7", "maj9", "maj11", "maj13", "M7", "M9", "M11", "M13"}) {
        if (contains(quality, marker)) return true;
    }
    return false;
}

// The tests run in a fixed order and the first match wins. So "7sus4" is Suspended before the
// dominant test sees its 7, and a quality that isMinorQualitySymbol accepts never becomes
// Dominant.
QualityFamily qualityFamilyOf(std::string_view quality) {
    if (isHalfDiminishedQuality(quality)) return QualityFamily::HalfDiminished;
    if (isDiminishedQualityText(quality)) return QualityFamily::Diminished;
    if (isAugmentedQualityText(quality)) return QualityFamily::Augmented;
    if (contains(quality, "sus")) return QualityFamily::Suspended;
    bool const minor = isMinorQualitySymbol(quality);
    // Dominant needs an extension number or "alt" and no "maj" or "M": "7", "9" and "13" are
    // Dominant, while "maj7" is not.
    if (!quality.empty() && !minor && !contains(quality, "maj") && !contains(quality, "M")) {
        for (std::string_view marker : {"7", "9", "11", "13", "alt"}) {
            if (contains(quality, marker)) return QualityFamily::Dominant;
        }
    }
    if (minor) return QualityFamily::Minor;
    // The empty quality is a plain major triad.
    if (quality.empty() || contains(quality, "maj") || quality == "6" || contains(quality, "add")) {
        return QualityFamily::Major;
    }
    return QualityFamily::Other;
}

int qualityFamilyCode(std::string_view quality) { return qualityFamilyCodeOf(qualityFamilyOf(quality)); }

KeyDetectionResult detectKeyDetailed(std::vector<WeightedChordLike> const& chords) {
    return detectFromFacts(
        gatherFacts(chords, [](WeightedChordLike const& chord) { return chord.weight; }));
}

Key Key::detect(std::vector<ChordLike> const& chords) {
    // Unweighted detection gives every chord weight 1, so every chord sounds.
    return detectFromFacts(gatherFacts(chords, [](ChordLike const&) { return 1.0; })).key;
}

Key Key::detect(std::vector<WeightedChordLike> const& chords) {
    return detectKeyDetailed(chords).key;
}

namespace detail {

// Scores one key directly, without the NaN replacement or the ranking that detection applies.
ScoredKeyCandidate scoreKeyCandidate(std::vector<WeightedChordLike> const& chords, Key const& key) {
    ChordList const list =
        gatherFacts(chords, [](WeightedChordLike const& chord) { return chord.weight; });
    return {key, scoreCandidate(list, key)};
}

}  // namespace detail

}  // namespace tonquill
