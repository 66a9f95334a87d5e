// Voicer-port scores (higher is better): the unary score of one candidate voicing and the transition
// score between voicings of consecutive chords, from weighted features and style-masked rules. Used by the solver.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tonquill/theory/chord.hpp"
#include "tonquill/voicing/solver/score/alignment.hpp"
#include "tonquill/voicing/solver/score/roughness.hpp"
#include "tonquill/voicing/solver/score/scoring_chord_traits.hpp"
#include "tonquill/voicing/solver/base/cache.hpp"
#include "tonquill/voicing/solver/base/options.hpp"
#include "tonquill/voicing/solver/vector/kernel_form.hpp"

namespace tonquill {

// Feature indexes, in the order of VoicerPortOptions::featureWeights.
enum class ScoreFeature : std::uint8_t {
    ParallelPerfect = 0,   // parallel fifth or octave between aligned voices
    NoteCountChange = 1,   // abs(count(a) - count(b))
    TargetCountMiss = 2,   // abs(count - targetNotes)
    AboveTop = 3,          // semitones above top, times topScale
    BelowBottom = 4,       // semitones below bottom, times bottomScale
    MiddleDistance = 5,    // mean note to middle, times middleScale
    HiddenOctave = 6,      // outer voices reach an octave by similar leaps
    Roughness = 7,
    TopMotion = 8,         // semitones the highest voice moves
    OuterParallel = 9,     // outer fifth or octave kept while the bass moves
    VoiceOverlap = 10,
    LeadingDistance = 11,  // alignment cost
};

using FeatureCoefficients = std::array<double, kVoicerPortFeatureCount>;

// One feature's coefficient, read by its name instead of a bare index.
constexpr double coefficient(FeatureCoefficients const& c, ScoreFeature feature) {
    return c[static_cast<std::size_t>(feature)];
}

// The built-in coefficients, fitted offline; negative values are penalties.
FeatureCoefficients const& voicerPortBuiltInCoefficients();

// Built-in coefficient times the feature weight when its mask selects the style, else the built-in one.
FeatureCoefficients voicerPortEffectiveCoefficients(VoicerPortOptions const& options);

ScoringChordTraits voicerPortChordTraits(Chord const& chord);

// The transition features of one pair of voicings (all 0 except the count change when one is empty).
struct TransitionFeatures {
    std::int64_t noteCountChange = 0;   // feature 1
    bool parallelPerfect = false;       // feature 0
    std::int64_t topMotion = 0;         // feature 8
    bool outerParallel = false;         // feature 9
    bool voiceOverlap = false;          // feature 10
    std::int64_t leadingDistance = 0;   // feature 11
    bool hiddenOctave = false;          // feature 6
    friend bool operator==(TransitionFeatures const&, TransitionFeatures const&) = default;
};

// The outer notes of one voicing, gathered once per candidate so that the solver can bound a
// transition without reading the note list.
struct VoicingOutline {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t count = 0;
    std::int64_t firstPitchClass = 0;
    double closedTopGapTerm = 0.0;  // its transition-rule share as the following voicing
    bool outerPerfect = false;      // two or more notes, outer interval of pitch class 0 or 7
    bool outerOctaves = false;      // two or more notes, outer interval a positive multiple of 12
    bool midiNotes = false;         // one or more notes, every one in 0 .. 127
};

// An upper bound of a transition score before its alignment term, and the size of its terms (for
// the rounding margin).
struct TransitionCeiling {
    double value = 0.0;
    double magnitude = 0.0;
};

// A solve's scorer: coefficients and rule switches computed once, and the alignment work space,
// so scoring a transition allocates nothing. Not shared between threads.
class VoiceLeadScorer {
public:
    explicit VoiceLeadScorer(VoicerPortOptions const& options);

    FeatureCoefficients const& coefficients() const { return m_coefficients; }

    // The voicing's first note is taken as its lowest and its last as its highest.
    double unary(std::vector<int> const& voicing, ScoringChordTraits const& chord, VoicerPortCacheState& caches) const;
    // The unary score without its roughness term: never below the unary score when roughness is a
    // penalty (the usual case), and cheap, since roughness is the costly part.
    // Inline, as the solver takes it for every kept candidate: the operations of unary() less a term
    // that is never positive there, so by monotone rounding never below it.
    double unaryWithoutRoughness(std::vector<int> const& voicing, ScoringChordTraits const& chord) const {
        auto const parts = unaryParts(voicing, chord);
        return parts.registerTerms + parts.rules;
    }
    bool roughnessIsPenalty() const { return coefficient(m_coefficients, ScoreFeature::Roughness) <= 0.0; }
    // With roughness a penalty: true when the unary score of `voicing`, whose score without
    // roughness is `ceiling`, is certainly below `score`, judged from a floor of its roughness.
    bool certainlyBelowWithRoughnessFloor(double ceiling, std::vector<int> const& voicing, double score) const {
        return voicing.size() >= 2 && unaryCeiling(ceiling, voicing) < score;
    }
    // With roughness a penalty: a value never below the unary score of `voicing`, whose score without
    // roughness is `ceiling`, from a floor of its roughness and room for rounding; +infinity otherwise.
    double unaryCeiling(double ceiling, std::vector<int> const& voicing) const;
    // True when no unary term can raise a score: roughness, register and every active rule are
    // penalties. Then the register terms a voicing's notes force bound its unary score from above.
    bool unaryOnlyPenalises() const;
    TransitionFeatures transitionFeatures(std::vector<int> const& from, std::vector<int> const& to);
    // The alignment behind the last transitionFeatures or transition call.
    VoiceAlignment const& alignment() const { return m_alignment; }
    double transition(std::vector<int> const& from, std::vector<int> const& to, ScoringChordTraits const& fromChord,
                      ScoringChordTraits const& toChord);
    // The same score from the two voicings' outlines and bassRulesApply() of their chords, which the
    // solver holds already.
    double transition(std::vector<int> const& from, std::vector<int> const& to, VoicingOutline const& fromOutline,
                      VoicingOutline const& toOutline, bool bassRules);
    // The exact alignment distance of two non-empty voicings (0 when one is empty); right after it,
    // transitionOfMeasured() on the same voicings gives transition() without aligning them again.
    std::int64_t measureAlignment(std::vector<int> const& from, std::vector<int> const& to);
    // In place of measureAlignment(): the pair's cost matrix and distance worked out elsewhere (see
    // VoiceAlignment::adopt()), for transitionOfMeasured() right after.
    void adoptAlignment(std::vector<int> const& from, std::vector<int> const& to, std::int16_t const* cells,
                        std::size_t rowStride, std::size_t columnStride, std::int64_t distance) {
        m_alignment.adopt(from, to, cells, rowStride, columnStride, distance);
    }
    double transitionOfMeasured(std::vector<int> const& from, std::vector<int> const& to,
                                VoicingOutline const& fromOutline, VoicingOutline const& toOutline,
                                bool bassRules);

    // An upper bound of every transition score between voicings whose note counts differ by at most
    // `maxCountChange`, or +infinity when the options leave the score unbounded above.
    double transitionUpperBound(std::int64_t maxCountChange) const;

    // Cheap per-pair bounds. A ceiling keeps the exact count, top-motion and rule terms, takes the
    // 0-or-1 features at their best and the alignment term from a floor of the distance; rounding
    // room is added. None holds when the options reward alignment distance or use NaN.
    bool hasCeiling() const { return m_ceilingValid; }
    VoicingOutline outline(std::vector<int> const& voicing) const;
    // Whether the bass rules of transitions apply between the two chords.
    bool bassRulesApply(ScoringChordTraits const& fromChord, ScoringChordTraits const& toChord) const {
        return m_options.allowBassChanges && !fromChord.hasSlashBass && !toChord.hasSlashBass;
    }
    // Inline: the solver's bounds take these for many pairs per step.
    // The outer-parallel and hidden-octave features read the outer notes only, so they are exact here.
    TransitionCeiling ceilingBase(VoicingOutline const& from, VoicingOutline const& to, bool bassRules) const {
        auto const& c = m_coefficients;
        double const q = transitionRules(from, to, bassRules);
        double const countTerm = coefficient(c, ScoreFeature::NoteCountChange) * static_cast<double>(distance(from.count, to.count));
        double const topTerm = from.count == 0 || to.count == 0 ? 0.0 : coefficient(c, ScoreFeature::TopMotion) * static_cast<double>(distance(from.last, to.last));
        double const outerTerms = outerFeatureTerms(from, to);
        return {countTerm + topTerm + q + outerTerms + m_ceilingSlack,
                std::fabs(countTerm) + std::fabs(topTerm) + std::fabs(q) + std::fabs(outerTerms) + m_ceilingSlack};
    }
    // Floors of the alignment distance: from the outer notes, and from every note (`quick` included).
    // Every alignment path starts at the two first notes and ends in one of the three cells next to
    // the far corner (the start cell itself only for two single notes).
    static std::int64_t quickAlignmentFloor(VoicingOutline const& a, VoicingOutline const& b) {
        if (a.count == 0 || b.count == 0) return 0;
        std::int64_t const start = distance(a.first, b.first);
        if (a.count == 1 && b.count == 1) return start;
        return start + std::min({distance(a.last, b.first), distance(a.first, b.last), distance(a.last, b.last)});
    }
    static std::int64_t fullAlignmentFloor(std::vector<int> const& from, std::vector<int> const& to,
                                           std::int64_t quick);
    // True when path + (any transition under this ceiling and floor) is certainly below `best`.
    bool certainlyBelow(TransitionCeiling const& ceiling, std::int64_t distanceFloor, double path, double best) const {
        return ceilingTotal(ceiling, distanceFloor, path) < best;
    }
    // path + the largest transition under this ceiling and floor, with room for rounding: never below
    // the computed path + transition of a pair the two bound, and never lowered by a lower path.
    double ceilingTotal(TransitionCeiling const& ceiling, std::int64_t distanceFloor, double path) const {
        double const distanceTerm = coefficient(m_coefficients, ScoreFeature::LeadingDistance) * static_cast<double>(distanceFloor);
        double const margin = 1e-9 * (1.0 + ceiling.magnitude + (distanceTerm < 0 ? -distanceTerm : distanceTerm));
        return path + ((ceiling.value + distanceTerm) + margin);
    }

    // ceilingTotal() of n pairs, pair k from value[k] and magnitude[k] of its ceiling, its distance
    // floor and path, into out[k]: the same operations, so the same values to the bit.
    void ceilingTotals(std::size_t n, double const* value, double const* magnitude, std::int32_t const* distanceFloor,
                       double const* path, double* out) const {
        double const c = coefficient(m_coefficients, ScoreFeature::LeadingDistance);
        for (std::size_t k = 0; k < n; ++k) {
            double const distanceTerm = c * static_cast<double>(distanceFloor[k]);
            double const margin = 1e-9 * (1.0 + magnitude[k] + (distanceTerm < 0 ? -distanceTerm : distanceTerm));
            out[k] = path[k] + ((value[k] + distanceTerm) + margin);
        }
    }

    // The full ceiling of one pair, +infinity without one.
    double transitionCeiling(std::vector<int> const& from, std::vector<int> const& to,
                             ScoringChordTraits const& fromChord, ScoringChordTraits const& toChord) const;
    // True when path + transition(from, to, ...) is certainly below `best`: the outer notes first,
    // the full floor only when they do not settle it.
    bool transitionCannotReach(std::vector<int> const& from, std::vector<int> const& to,
                               ScoringChordTraits const& fromChord, ScoringChordTraits const& toChord,
                               double path, double best) const;

private:
    struct UnaryParts {
        double registerTerms = 0.0;  // count, range and centre terms
        double rules = 0.0;
    };
    TransitionFeatures features(std::vector<int> const& from, std::vector<int> const& to,
                                          VoicingOutline const& fromOutline, VoicingOutline const& toOutline,
                                          bool measured);
    double score(std::vector<int> const& from, std::vector<int> const& to, VoicingOutline const& fromOutline,
                 VoicingOutline const& toOutline, bool bassRules, bool measured);
    UnaryParts unaryParts(std::vector<int> const& v, ScoringChordTraits const& chord) const;
    double countTerm(std::int64_t noteCount) const;  // the target-count term (never -0)
    static std::int64_t distance(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }
    // c(9) x outer parallel + c(6) x hidden octave, as the features of the two voicings give them.
    double outerFeatureTerms(VoicingOutline const& from, VoicingOutline const& to) const {
        if (from.count < 2 || to.count < 2) return 0.0;
        return (outerParallel(from, to) ? coefficient(m_coefficients, ScoreFeature::OuterParallel) : 0.0) +
               (hiddenOctave(from, to) ? coefficient(m_coefficients, ScoreFeature::HiddenOctave) : 0.0);
    }
    // The outer-voice features of two voicings of two or more notes each.
    static bool outerParallel(VoicingOutline const& from, VoicingOutline const& to) {
        return from.outerPerfect && from.first != to.first && to.last - to.first == from.last - from.first;
    }
    static bool hiddenOctave(VoicingOutline const& from, VoicingOutline const& to) {
        std::int64_t const bassMotion = to.first - from.first;
        std::int64_t const topMotion = to.last - from.last;
        return to.outerOctaves && ((bassMotion >= 3 && topMotion >= 3) || (bassMotion <= -3 && topMotion <= -3));
    }
    bool anyParallelPerfectMidi(std::span<AlignedNotePair const> pairs);
    double transitionRules(VoicingOutline const& from, VoicingOutline const& to, bool bassRules) const {
        double q = 0.0;
        if (from.count > 0 && to.count > 0) {
            if (m_staticTop.active && from.last == to.last) q = m_staticTop.weight;
            if (bassRules) {
                if (m_staticBass.active && from.first == to.first) q += m_staticBass.weight;
                if (m_bassOctaveJump.active && from.firstPitchClass == to.firstPitchClass &&
                    distance(from.first, to.first) >= 12) {
                    q += m_bassOctaveJump.weight;
                }
            }
        }
        // Never -0.0 before this, so adding a zero term leaves q unchanged.
        return q + to.closedTopGapTerm;
    }

    VoicerPortOptions m_options;
    FeatureCoefficients m_coefficients;
    detail::RuleSwitch m_staticTop, m_staticBass, m_bassOctaveJump, m_closedTopGap;
    detail::UnaryRuleSwitches m_unaryRules;
    double m_aboveTopFactor = 0.0;     // the coefficients and scales the register terms multiply by
    double m_belowBottomFactor = 0.0;
    double m_middle = 0.0;
    bool m_registerFactorsFinite = false;
    std::array<double, 17> m_countTerms{};  // countTerm of the usual note counts
    double m_ceilingSlack = 0.0;  // positive parts of the 0-or-1 features the outer notes do not settle
    bool m_ceilingValid = false;
    VoiceAlignment m_alignment;
    // Each coefficient times 0.0 and times 1.0: a 0-or-1 transition feature's term, picked by its value.
    std::array<std::array<double, 2>, kVoicerPortFeatureCount> m_flagTerms{};
    // Per move of a MIDI voice (-127 .. 127), the pitch classes of the earlier voices of one
    // alignment that moved by it, tagged with the call (anyParallelPerfectMidi).
    static constexpr unsigned kMaxMidiMove = 127;
    std::array<std::uint32_t, 2 * kMaxMidiMove + 1> m_movedClasses{};
    std::uint32_t m_movedTag = 0;
    // The forms of the pair checks and the roughness floor, read once when the scorer is made (one
    // per solve); the floor is held as the function of its form.
    detail::KernelForm m_parallelForm = detail::kernelForm(SolverKernel::ParallelCheck);
    detail::KernelForm m_overlapForm = detail::kernelForm(SolverKernel::VoiceOverlap);
    RoughnessFloor m_roughnessFloor = roughnessFloorIn(detail::kernelForm(SolverKernel::RoughnessShares));
};

// One-off forms for callers outside the solver.
double voicerPortUnaryScore(std::vector<int> const& voicing, Chord const& chord, VoicerPortOptions const& options,
                            VoicerPortCacheState& caches);
double voicerPortTransitionScore(std::vector<int> const& from, std::vector<int> const& to, Chord const& fromChord,
                                 Chord const& toChord, VoicerPortOptions const& options);

}  // namespace tonquill
