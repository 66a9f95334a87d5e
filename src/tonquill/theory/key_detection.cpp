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

namespace tonquill {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Everything about one chord, and its neighbours, that no candidate key changes.
struct ChordFacts {
    int root = 0;
    int fam = 7;
    bool majSeventh = false;
    bool melodicTonicText = false;
    bool dominantLike = false;  // family 2 or 6, or a major chord that is no major seventh
    bool hasSlashBass = false;  // a bass other than the root
    int bass = 0;
    double w = 0.0;
    std::size_t index = 0;
    int nextRoot = -1;  // -1 when last in the list
    int prevRoot = -1;  // -1 when first in the list
    int prevFam = 7;
    bool fourthResolution = false;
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

int mod12(int value) { return ((value % 12) + 12) % 12; }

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
        facts.root = mod12(chord.root);
        facts.fam = qualityFamilyCode(quality);
        facts.majSeventh = isMajorSeventhFamilyQuality(quality);
        facts.melodicTonicText =
            quality == "mM7" || quality == "mM9" || quality == "mMaj7" || quality == "mMaj9";
        facts.dominantLike =
            facts.fam == 2 || facts.fam == 6 || (facts.fam == 0 && !facts.majSeventh);
        if (chord.bass && mod12(*chord.bass) != facts.root) {
            facts.hasSlashBass = true;
            facts.bass = mod12(*chord.bass);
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
            int const motion = mod12(facts.nextRoot - facts.root);
            facts.fourthResolution = facts.fam == 2 && motion == 5;
            facts.diminishedLeading = (facts.fam == 3 || facts.fam == 4) && motion == 1;
        }
    }
    list.first = all.front();
    list.last = all.back();
    if (all.size() >= 2) list.secondToLast = all[all.size() - 2];

    list.tones.reserve(input.size() * 5);
    for (ChordFacts& facts : all) {
        if (facts.w <= 0.0) continue;
        facts.tonesBegin = static_cast<std::uint32_t>(list.tones.size());
        for (int interval : chordIntervalsCanonical(input[facts.index].quality)) {
            list.tones.push_back({mod12(facts.root + interval),
                                  facts.w * detail::kChordToneWeights[mod12(interval)]});
        }
        facts.tonesEnd = static_cast<std::uint32_t>(list.tones.size());
        list.sounding.push_back(facts);
    }
    return list;
}

// What a candidate's mode and scale type fix, whatever its tonic.
struct CandidateShape {
    std::array<int, 12> degreeByRel{};    // scale degree 1-7 of a pitch above the tonic, or 0
    std::array<int, 8> diatonicFamily{};  // family of the diatonic seventh chord per degree
};

CandidateShape buildShape(Mode mode, MinorScaleType scaleType) {
    Key const key{0, mode, scaleType};
    CandidateShape shape;
    for (int rel = 0; rel < 12; ++rel) {
        shape.degreeByRel[rel] = key.scaleDegree(static_cast<PitchClass>(rel));
    }
    for (int degree = 1; degree <= 7; ++degree) {
        shape.diatonicFamily[degree] = qualityFamilyCode(key.diatonicChord(degree, true).quality);
    }
    return shape;
}

CandidateShape const& shapeFor(Key const& key) {
    static std::array<CandidateShape, 3> const shapes{
        buildShape(Mode::Major, MinorScaleType::Natural),
        buildShape(Mode::Minor, MinorScaleType::Natural),
        buildShape(Mode::Minor, MinorScaleType::Melodic)};
    if (key.mode == Mode::Major) return shapes[0];
    return key.minorScaleType == MinorScaleType::Melodic ? shapes[2] : shapes[1];
}

bool isBorrowedShape(int rel, int fam) {
    return (fam == 1 && rel == 5) ||
           ((rel == 3 || rel == 8 || rel == 10) && (fam == 0 || fam == 2 || fam == 6));
}

bool isPrimaryRel(int rel) { return rel == 0 || rel == 5 || rel == 7; }

// Agreement bonus and penalty against the diatonic chord of the degree.
struct Agreement {
    double a = 0.0;
    double p = 0.0;
};

Agreement diatonicAgreement(int deg, int fam, int famD, bool major, bool majSeventh) {
    if (deg == 0) return {};
    if (famD == fam) return {1.5, 0.0};
    if ((deg == 4 || deg == 5) && fam == 2 && famD == 0 && major) return {0.8, 0.0};
    if (deg == 5 && fam == 0 && famD == 2) return {0.45, majSeventh ? 2.4 : 0.0};
    if (fam == 4 && famD == 3) return {0.7, 0.0};
    if (fam == 3 && famD == 4) return {0.45, 0.0};
    if (fam == 6 && (famD == 0 || famD == 1 || famD == 2)) return {0.35, 0.0};
    if (fam == 1 && deg == 7 && major) return {0.0, 1.8};
    if (fam == 0 && deg == 5 && major) return {0.0, majSeventh ? 2.4 : 0.6};
    return {0.0, 0.6};
}

double melodicBonus(ChordFacts const& chord, int deg) {
    int const fam = chord.fam;
    if (deg == 1 && chord.melodicTonicText) return 3.2;
    if (deg == 2 && fam == 1) return 1.6;
    if (deg == 3 && fam == 5) return 1.8;
    if (deg == 4 && fam == 2) return 2.2;
    if ((deg == 6 || deg == 7) && (fam == 3 || fam == 4)) return 1.7;
    return 0.0;
}

double scoreCandidate(ChordList const& list, Key const& key) {
    std::size_t const n = list.n;
    bool const major = key.mode == Mode::Major;
    bool const minor = !major;
    bool const melodic = minor && key.minorScaleType == MinorScaleType::Melodic;
    int const mf = major ? 0 : 1;
    int const t = mod12(key.tonic);
    CandidateShape const& shape = shapeFor(key);
    // Roots are already folded into 0-11.
    auto relOf = [t](int pc) { return pc >= t ? pc - t : pc - t + 12; };
    std::array<int, 12> degreeAt{};  // by absolute pitch class
    for (int pc = 0; pc < 12; ++pc) degreeAt[pc] = shape.degreeByRel[relOf(pc)];
    auto onTonic = [&](ChordFacts const& c) { return c.root == t && (c.fam == 6 || c.fam == mf); };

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
    for (ChordFacts const& c : list.sounding) {
        int const rel = relOf(c.root);
        if (rel == 0) {
            tonicWeight += c.w;
            if (c.fam == 6 || c.fam == mf) tonicAgrees = true;
            if (c.fam == 2) tonicDominant = true;
        }
        if (rel == 7) {
            hasDominant = true;
            if (c.fam == 2 || c.fam == 6 || (c.fam == 0 && major && !c.majSeventh) ||
                (c.fam == 1 && minor)) {
                dominantPresent = true;
            }
            if (minor && c.dominantLike) minorDominant = true;
        }
        totalWeight += c.w;
        if (rel == 5) {
            hasSubdominant = true;
            if (c.fam == 1) hasMinorSubdominant = true;
        }
        if (major && isBorrowedShape(rel, c.fam)) borrowedWeight += c.w;
        if (major && c.fam == 2 && isPrimaryRel(rel)) ++dominantCount;
    }
    bool const blues =
        major && dominantCount >= 2 && tonicDominant && hasSubdominant && hasDominant;
    bool const borrowedShareHigh = totalWeight > 0.0 && borrowedWeight / totalWeight >= 0.4;
    bool const firstOnTonic = onTonic(list.first);
    bool const lastOnTonic = onTonic(list.last);
    bool const minorCadence = minor && n >= 2 && lastOnTonic &&
                              relOf(list.secondToLast.root) == 7 && list.secondToLast.dominantLike;
    double const reliefFactor = tonicAgrees ? 0.78 : (borrowedShareHigh ? 0.35 : 0.45);

    // Degree-sequence likelihood: per-chord terms gathered alongside the chord scores, then the
    // transitions, in that order.
    auto const& degreeLW = detail::kDegreeLogWeights[mf];
    auto const& familyLW = detail::kDegreeFamilyLogWeights[mf];
    auto const& transitionLW = detail::kDegreeTransitionLogWeights[mf];
    double num = 0.0;
    double den = 2.0;
    if (!list.sounding.empty()) {
        num = detail::kStartDegreeLogWeights[mf][degreeAt[list.sounding.front().root]] +
              detail::kEndDegreeLogWeights[mf][degreeAt[list.sounding.back().root]];
    }

    for (ChordFacts const& c : list.sounding) {
        double const w = c.w;
        int const fam = c.fam;
        int const rel = relOf(c.root);
        int const deg = degreeAt[c.root];
        int const nextRel = c.nextRoot >= 0 ? relOf(c.nextRoot) : -1;
        int const prevRel = c.prevRoot >= 0 ? relOf(c.prevRoot) : -1;
        int const prevFam = c.prevFam;
        bool const borrowed = major && isBorrowedShape(rel, fam);
        bool const bluesChord = blues && fam == 2 && isPrimaryRel(rel);

        double inside = 0.0;
        double outside = 0.0;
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
        relief = std::min(relief, outside);

        double s = inside - (outside - relief);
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
            if (fam == 6 || fam == mf) {
                s += 3.0 * w;
            } else if (fam == 2 && blues) {
                s += 2.2 * w;
            }
            if (c.index == 0) s += 2.0 * w;
            bool const plainDominantTonic = fam == 2 && !blues;
            if (c.index == n - 1) {
                double arrival = 1.2;
                if (prevRel == 7 && (prevFam == 0 || prevFam == 2 || prevFam == 6)) {
                    arrival = 3.2;
                } else if (prevRel == 5 || (prevRel == 11 && (prevFam == 3 || prevFam == 4))) {
                    arrival = 3.2;
                } else if (prevRel == 7 && prevFam == 1 && minor) {
                    arrival = 2.0;
                }
                if (plainDominantTonic) arrival = 0.8;
                s += arrival * w;
            }
            if (n <= 2) s += (plainDominantTonic ? 2.0 : 4.5) * w;
        } else if (rel == 2) {
            if ((fam == 1 || fam == 3 || fam == 4) && nextRel == 7) s += 2.2 * w;
        } else if (rel == 7) {
            bool const dominantFunction =
                fam == 2 || fam == 6 || (fam == 0 && major && !c.majSeventh) || (fam == 1 && minor);
            if (dominantFunction) s += 2.5 * w;
            if (fam == 2 || fam == 6) s += 1.6 * w;
            if (dominantFunction && nextRel == 0) {
                s += (fam == 2 || fam == 6 ? 4.2 : (fam == 0 ? 3.0 : 2.0)) * w;
            }
        }

        if (minor && rel == 5 && fam == 1 && nextRel == 7) s += 2.0 * w;
        if (major && rel == 5 && nextRel == 7) s += 1.5 * w;
        if ((fam == 3 || fam == 4) && rel == 11 && nextRel == 0) s += 2.8 * w;
        if (c.fourthResolution) s += 1.4 * w;
        if (c.diminishedLeading) s += 1.1 * w;
        if (borrowed) s += 0.8 * w;
        if (bluesChord) s += 1.1 * w;
        total += s;

        num += degreeLW[deg] * w;
        den += w;
        num += familyLW[deg][fam] * (0.65 * w);
        den += 0.65 * w;
    }
    for (std::size_t k = 1; k < list.sounding.size(); ++k) {
        num += transitionLW[degreeAt[list.sounding[k - 1].root]][degreeAt[list.sounding[k].root]] *
               0.85;
        den += 0.85;
    }
    double const likelihood = list.sounding.empty() ? 0.0 : num / den * 30.0;

    if (tonicWeight > 0.0) total += 0.8 * tonicWeight;
    if (major && tonicAgrees && hasSubdominant) total += dominantPresent ? 4.6 : 2.0;
    if (major) {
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
    if (a.score != b.score) return a.score > b.score;
    if (a.key.mode != b.key.mode) return a.key.mode == Mode::Major;
    return a.key.minorScaleType == MinorScaleType::Natural &&
           b.key.minorScaleType == MinorScaleType::Melodic;
}

KeyDetectionResult detectFromFacts(ChordList const& list) {
    if (list.n == 0) return {Key{0, Mode::Major, MinorScaleType::Natural}, 0.0, 0.0};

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
    std::size_t second = best == 0 ? 1 : 0;
    for (std::size_t i = second + 1; i < candidates.size(); ++i) {
        if (i != best && ranksBefore(candidates[i], candidates[second])) second = i;
    }

    double const bestScore = candidates[best].score;
    double const lead = bestScore - candidates[second].score;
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

int qualityFamilyCode(std::string_view quality) {
    if (isHalfDiminishedQuality(quality)) return 4;
    if (isDiminishedQualityText(quality)) return 3;
    if (isAugmentedQualityText(quality)) return 5;
    if (contains(quality, "sus")) return 6;
    bool const minor = isMinorQualitySymbol(quality);
    if (!quality.empty() && !minor && !contains(quality, "maj") && !contains(quality, "M")) {
        for (std::string_view marker : {"7", "9", "11", "13", "alt"}) {
            if (contains(quality, marker)) return 2;
        }
    }
    if (minor) return 1;
    if (quality.empty() || contains(quality, "maj") || quality == "6" || contains(quality, "add")) {
        return 0;
    }
    return 7;
}

KeyDetectionResult detectKeyDetailed(std::vector<WeightedChordLike> const& chords) {
    return detectFromFacts(
        gatherFacts(chords, [](WeightedChordLike const& chord) { return chord.weight; }));
}

Key Key::detect(std::vector<ChordLike> const& chords) {
    return detectFromFacts(gatherFacts(chords, [](ChordLike const&) { return 1.0; })).key;
}

Key Key::detect(std::vector<WeightedChordLike> const& chords) {
    return detectKeyDetailed(chords).key;
}

namespace detail {

ScoredKeyCandidate scoreKeyCandidate(std::vector<WeightedChordLike> const& chords, Key const& key) {
    ChordList const list =
        gatherFacts(chords, [](WeightedChordLike const& chord) { return chord.weight; });
    return {key, scoreCandidate(list, key)};
}

}  // namespace detail

}  // namespace tonquill
