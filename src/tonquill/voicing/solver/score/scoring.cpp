#include "tonquill/voicing/solver/score/scoring.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "tonquill/theory/pitch.hpp"
#include "tonquill/theory/voicing_semantic_contract.hpp"
#include "tonquill/voicing/solver/score/alignment_inline.hpp"
#include "tonquill/voicing/solver/score/roughness.hpp"
#include "tonquill/voicing/solver/score/unary_rules_inline.hpp"
#include "tonquill/voicing/solver/vector/compiler.hpp"
#include "tonquill/voicing/solver/vector/pair_checks.hpp"

namespace tonquill {

using enum ScoreFeature;

namespace {

std::int64_t absDifference(std::int64_t x, std::int64_t y) { return x > y ? x - y : y - x; }

bool isLowTension(ToneSemantic semantic) {
    switch (semantic) {
        case ToneSemantic::flat9:
        case ToneSemantic::sharp9:
        case ToneSemantic::eleventh:
        case ToneSemantic::sharp11:
        case ToneSemantic::flat13:
            return true;
        case ToneSemantic::root:
        case ToneSemantic::sus2:
        case ToneSemantic::minor3:
        case ToneSemantic::major3:
        case ToneSemantic::sus4:
        case ToneSemantic::flat5:
        case ToneSemantic::perfect5:
        case ToneSemantic::sharp5:
        case ToneSemantic::sixth:
        case ToneSemantic::flat7:
        case ToneSemantic::major7:
        case ToneSemantic::ninth:
        case ToneSemantic::thirteenth:
            return false;
    }
    return false;
}

// For each note of `notes` after the first, the distance to the nearest note of `other`, summed.
// Enumerated voicings ascend, so one merge finds every nearest note; fixed voicings come as given
// and may be in any order, so those take the full scan.
std::int64_t nearestDistanceSum(std::vector<int> const& notes, std::vector<int> const& other) {
    std::int64_t sum = 0;
    if (!std::is_sorted(notes.begin(), notes.end()) || !std::is_sorted(other.begin(), other.end())) {
        for (std::size_t i = 1; i < notes.size(); ++i) {
            std::int64_t nearest = absDifference(notes[i], other.front());
            for (int y : other) nearest = std::min(nearest, absDifference(notes[i], y));
            sum += nearest;
        }
        return sum;
    }
    // `k` is the last note of `other` not above the current note (or the first one); the nearest
    // note is it or its successor, and `k` only moves up as the notes rise.
    std::size_t k = 0;
    for (std::size_t i = 1; i < notes.size(); ++i) {
        int const x = notes[i];
        while (k + 1 < other.size() && other[k + 1] <= x) ++k;
        std::int64_t nearest = absDifference(x, other[k]);
        if (k + 1 < other.size()) nearest = std::min(nearest, absDifference(x, other[k + 1]));
        sum += nearest;
    }
    return sum;
}

// A voicing's notes folded by `add`: up to eight straight through from a jump on the count, since
// the vectorised loops the compiler makes otherwise cost more to set up than a few notes take.
template <typename T, typename Add>
TONQUILL_ALWAYS_INLINE inline T foldNotes(std::vector<int> const& v, T value, Add add) {
    int const* const p = v.data();
    switch (v.size()) {
        case 8: value = add(value, p[7]); [[fallthrough]];
        case 7: value = add(value, p[6]); [[fallthrough]];
        case 6: value = add(value, p[5]); [[fallthrough]];
        case 5: value = add(value, p[4]); [[fallthrough]];
        case 4: value = add(value, p[3]); [[fallthrough]];
        case 3: value = add(value, p[2]); [[fallthrough]];
        case 2: value = add(value, p[1]); [[fallthrough]];
        case 1: value = add(value, p[0]); [[fallthrough]];
        case 0: return value;
        default: break;
    }
    for (int note : v) value = add(value, note);
    return value;
}

std::int64_t noteSum(std::vector<int> const& v) {
    return foldNotes(v, std::int64_t{0}, [](std::int64_t sum, int note) { return sum + note; });
}

// The notes or-ed together: above 127 when some note leaves 0 .. 127, negative ones too.
unsigned noteBits(std::vector<int> const& v) {
    return foldNotes(v, 0u, [](unsigned bits, int note) { return bits | static_cast<unsigned>(note); });
}

// NaN stays NaN, so a bound built from it is rejected as unbounded.
double positivePart(double value) { return value <= 0.0 ? 0.0 : value; }

}  // namespace

FeatureCoefficients const& voicerPortBuiltInCoefficients() {
    static constexpr FeatureCoefficients kBuiltIn{
        -2.48914450280972,    // parallel fifth or octave
        0.00770292873839696,  // note-count change
        -1.32050057453009,    // preferred-count miss
        -0.237290733012646,   // above top
        -0.172725275871618,   // below bottom
        -0.128380740914212,   // distance from the middle
        0.204282036350433,    // hidden octave
        -8.65279702164732,    // roughness
        -0.23979933576161,    // top-voice motion
        -2.3226944657203,     // outer parallel
        -0.66865980398893,    // voice overlap
        -0.374935348715094,   // voice-leading distance
    };
    return kBuiltIn;
}

FeatureCoefficients voicerPortEffectiveCoefficients(VoicerPortOptions const& options) {
    FeatureCoefficients coefficients = voicerPortBuiltInCoefficients();
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        auto const& weight = options.featureWeights[i];
        if (voicerPortMaskSelects(weight.styleMask, options.style)) coefficients[i] = weight.weight * coefficients[i];
    }
    return coefficients;
}

ScoringChordTraits voicerPortChordTraits(Chord const& chord) {
    ScoringChordTraits traits;
    traits.root = chord.root;
    if (chord.bass) {
        traits.hasSlashBass = true;
        traits.slashBassPitchClass = pitchClassOfSemitones(*chord.bass);
    }
    for (int interval : chord.quality.intervals) {
        if (detail::isFifthClass(pitchClassOfSemitones(interval))) traits.hasFifth = true;
    }
    for (auto const& tone : deriveVoicingSemanticContract(chord.quality).tones) {
        if (tone.category != kToneCategoryTension || !isLowTension(tone.semantic)) continue;
        auto const pc = pitchClassOfSemitones(static_cast<std::int64_t>(chord.root) + tone.interval);
        traits.lowTensionMask = static_cast<std::uint16_t>(traits.lowTensionMask | (1u << pc));
    }
    return traits;
}

VoiceLeadScorer::VoiceLeadScorer(VoicerPortOptions const& options)
    : m_options(options), m_coefficients(voicerPortEffectiveCoefficients(options)) {
    m_staticTop = detail::ruleSwitch(options.staticTopRule, options.style);
    m_staticBass = detail::ruleSwitch(options.staticBassRule, options.style);
    m_bassOctaveJump = detail::ruleSwitch(options.bassOctaveJumpRule, options.style);
    m_closedTopGap = detail::ruleSwitch(options.closedTopGapRule, options.style);
    m_unaryRules = detail::unaryRuleSwitches(options);
    m_aboveTopFactor = coefficient(m_coefficients, AboveTop) * options.topScale;
    m_belowBottomFactor = coefficient(m_coefficients, BelowBottom) * options.bottomScale;
    m_middle = static_cast<double>(options.middle);
    m_registerFactorsFinite = std::isfinite(m_aboveTopFactor) && std::isfinite(m_belowBottomFactor);
    for (std::size_t n = 0; n < m_countTerms.size(); ++n) m_countTerms[n] = countTerm(static_cast<std::int64_t>(n));

    // The ceiling's alignment floor bounds the score only while that coefficient is not positive.
    auto const& c = m_coefficients;
    // Outer parallel and hidden octave are taken exactly, so their coefficients must be finite.
    m_ceilingSlack = positivePart(coefficient(c, ParallelPerfect)) + positivePart(coefficient(c, VoiceOverlap));
    m_ceilingValid = coefficient(c, LeadingDistance) <= 0.0 && std::isfinite(coefficient(c, NoteCountChange)) &&
                     std::isfinite(coefficient(c, TopMotion)) && std::isfinite(coefficient(c, OuterParallel)) &&
                     std::isfinite(coefficient(c, HiddenOctave)) && std::isfinite(m_ceilingSlack);
    for (std::size_t i = 0; i < c.size(); ++i) m_flagTerms[i] = {c[i] * 0.0, c[i] * 1.0};
}

bool VoiceLeadScorer::unaryOnlyPenalises() const {
    auto const& c = m_coefficients;
    auto const& o = m_options;
    auto const penalty = [](double value) { return value <= 0.0; };  // false for NaN
    auto const rulePenalises = [&](detail::RuleSwitch const& r) { return !r.active || penalty(r.weight); };
    if (!penalty(coefficient(c, Roughness)) || !penalty(coefficient(c, AboveTop) * o.topScale) ||
        !penalty(coefficient(c, BelowBottom) * o.bottomScale) || !penalty(coefficient(c, MiddleDistance) * o.middleScale) ||
        !std::isfinite(coefficient(c, TargetCountMiss))) {
        return false;
    }
    auto const& u = m_unaryRules;
    for (detail::RuleSwitch const* r : {&u.lowInterval, &u.splitFifth, &u.lowCluster, &u.lowTension, &u.nonRootBass,
                                        &u.highNonRootBass, &u.lowRootBass, &u.wideSpan, &u.topGap}) {
        if (!rulePenalises(*r)) return false;
    }
    if (u.bassInterval.active) {
        for (double factor : {o.bassFifthFactor, o.bassSeventhFactor, o.bassOtherFactor}) {
            if (!penalty(factor * u.bassInterval.weight)) return false;
        }
    }
    return true;
}

double VoiceLeadScorer::countTerm(std::int64_t n) const {
    return static_cast<double>(absDifference(n, m_options.targetNotes)) * coefficient(m_coefficients, TargetCountMiss) +
           0.0;
}

VoiceLeadScorer::UnaryParts VoiceLeadScorer::unaryParts(std::vector<int> const& v,
                                                          ScoringChordTraits const& chord) const {
    auto const& o = m_options;
    auto const& c = m_coefficients;
    auto const n = static_cast<std::int64_t>(v.size());

    double a = static_cast<std::size_t>(n) < m_countTerms.size() ? m_countTerms[static_cast<std::size_t>(n)]
                                                                   : countTerm(n);
    double m = 0.0;
    if (n > 0) {
        std::int64_t const first = v.front();
        std::int64_t const last = v.back();
        // A zero term adds nothing to `a` (never -0) while its factor is finite, so it is skipped.
        std::int64_t const above = last - o.top;
        std::int64_t const below = o.bottom - first;
        if (above > 0 || !m_registerFactorsFinite) {
            a += static_cast<double>(std::max<std::int64_t>(above, 0)) * m_aboveTopFactor;
        }
        if (below > 0 || !m_registerFactorsFinite) {
            a += static_cast<double>(std::max<std::int64_t>(below, 0)) * m_belowBottomFactor;
        }
        std::int64_t const sum = noteSum(v);
        m = std::fabs(static_cast<double>(sum) / static_cast<double>(n) - m_middle);
    }
    double const q = detail::unaryRuleTerms(detail::WholeVoicingNotes{v}, m_unaryRules, o, chord);

    return {a + m * coefficient(c, MiddleDistance) * o.middleScale, q};
}

double VoiceLeadScorer::unary(std::vector<int> const& v, ScoringChordTraits const& chord,
                               VoicerPortCacheState& caches) const {
    auto const parts = unaryParts(v, chord);
    double const r = v.size() >= 2 ? voicingRoughness(v, caches) : 0.0;
    return (parts.registerTerms + r * coefficient(m_coefficients, Roughness)) + parts.rules;
}

double VoiceLeadScorer::unaryCeiling(double ceiling, std::vector<int> const& voicing) const {
    if (!roughnessIsPenalty()) return std::numeric_limits<double>::infinity();
    if (voicing.size() < 2) return ceiling;  // no roughness term: the score is the ceiling itself
    // The roughness term is at most the floor times the (non-positive) coefficient; the margin
    // covers the rounding of both sums.
    double const term = m_roughnessFloor(voicing) * coefficient(m_coefficients, Roughness);
    double const margin = 1e-9 * (1.0 + std::fabs(ceiling) + std::fabs(term));
    return (ceiling + term) + margin;
}

TransitionFeatures VoiceLeadScorer::transitionFeatures(std::vector<int> const& from,
                                                                  std::vector<int> const& to) {
    return features(from, to, outline(from), outline(to), false);
}

namespace {

// For a MIDI note: its pitch-class bit, and the bits of the pitch classes an earlier voice moving
// by the same amount must have for the two to move in parallel octaves or fifths (its own pitch
// class, or the one a fifth below).
struct MotionClassTables {
    std::array<std::uint16_t, 128> classBit{};
    std::array<std::uint16_t, 128> parallelBelow{};
};

constexpr MotionClassTables kMotionClasses = [] {
    MotionClassTables t;
    for (int n = 0; n < 128; ++n) {
        t.classBit[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(1u << (n % 12));
        t.parallelBelow[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>((1u << (n % 12)) | (1u << ((n + 5) % 12)));
    }
    return t;
}();

// Any pair of aligned voices, the earlier one moving, that move by the same amount a fifth or an
// octave apart: the plain comparison of every two pairs, for notes outside the MIDI range.
bool anyParallelPerfectPlain(std::span<AlignedNotePair const> pairs) {
    for (std::size_t k1 = 0; k1 < pairs.size(); ++k1) {
        std::int64_t const p1 = pairs[k1].from;
        std::int64_t const move = pairs[k1].to - p1;
        if (move == 0) continue;
        for (std::size_t k2 = k1 + 1; k2 < pairs.size(); ++k2) {
            std::int64_t const p2 = pairs[k2].from;
            // The equal move first: it rules out most pairs without a division.
            if (pairs[k2].to - p2 != move) continue;
            auto const interval = pitchClassOfSemitones(p2 - p1);
            if (interval == 0 || interval == 7) return true;
        }
    }
    return false;
}

// Up to 16 pairs of MIDI notes to the parallel check's kernel in `Form`, fixed here: the form is
// tested before the lanes are laid out, so the narrow path lays them out and runs as if it were the
// only one (a form tested after would have the compiler spill the narrow form's constants).
template <detail::KernelForm Form>
TONQUILL_ALWAYS_INLINE inline bool anyParallelPerfectFew(std::span<AlignedNotePair const> pairs) {
    std::size_t const n = pairs.size();
    // Lanes past the pairs move by 0, and so match no moving voice.
    alignas(16) std::int16_t move[16] = {};
    alignas(16) std::int16_t pitchClass[16] = {};
    for (std::size_t k = 0; k < n; ++k) {
        auto const from = static_cast<unsigned>(pairs[k].from);
        move[k] = static_cast<std::int16_t>(pairs[k].to - pairs[k].from);
        pitchClass[k] = static_cast<std::int16_t>(from % 12u);
    }
    return detail::anyParallelPerfect(Form, move, pitchClass, n);
}

// Whether two neighbouring pairs overlap, in `form` (pair_checks.hpp reads the pairs as their notes).
TONQUILL_ALWAYS_INLINE inline bool anyVoiceOverlap(std::span<AlignedNotePair const> pairs, detail::KernelForm form) {
    static_assert(sizeof(AlignedNotePair) == 2 * sizeof(int));
    return detail::anyVoiceOverlap(form, reinterpret_cast<int const*>(pairs.data()), pairs.size());
}

}  // namespace

// One pass instead of comparing every two pairs: the pitch classes of the moving voices so far are
// kept per move, so each voice looks only at the earlier ones that moved by the same amount. An
// entry holds the call's tag above its twelve class bits; entries of earlier calls read as empty.
// Every note must be in 0 .. 127. Up to 16 pairs go to the parallel check's kernel instead
// (pair_checks.hpp). Inlined into features(), its only caller.
TONQUILL_ALWAYS_INLINE inline bool VoiceLeadScorer::anyParallelPerfectMidi(
    std::span<AlignedNotePair const> pairs) {
    if (pairs.size() <= 16) {
        if (m_parallelForm == detail::KernelForm::Narrow) [[likely]] {
            return anyParallelPerfectFew<detail::KernelForm::Narrow>(pairs);
        }
        return anyParallelPerfectFew<detail::KernelForm::Scalar>(pairs);
    }
    m_movedTag += 1u << 12;
    if (m_movedTag == 0) {
        // The tags wrapped around: entries from long ago could pass for this call's.
        m_movedClasses.fill(0);
        m_movedTag = 1u << 12;
    }
    std::uint32_t const tag = m_movedTag;
    for (auto const& pair : pairs) {
        auto const from = static_cast<unsigned>(pair.from);
        unsigned const slot = static_cast<unsigned>(pair.to) - from + kMaxMidiMove;
        if (slot == kMaxMidiMove) continue;  // the voice holds
        // Mostly no earlier voice moved by the same amount: the entry is an earlier call's.
        std::uint32_t const entry = m_movedClasses[slot];
        std::uint32_t seen = tag;
        if ((entry ^ tag) < (1u << 12)) {
            if ((entry & kMotionClasses.parallelBelow[from]) != 0) return true;
            seen = entry;
        }
        m_movedClasses[slot] = seen | kMotionClasses.classBit[from];
    }
    return false;
}

// Inlined: the solver's exact transitions take it through score() many times per step.
TONQUILL_ALWAYS_INLINE inline TransitionFeatures VoiceLeadScorer::features(
    std::vector<int> const& from, std::vector<int> const& to, VoicingOutline const& fromOutline,
    VoicingOutline const& toOutline, bool measured) {
    TransitionFeatures f;
    f.noteCountChange = absDifference(fromOutline.count, toOutline.count);
    if (from.empty() || to.empty()) return f;

    if (measured) {
        m_alignment.walkBackInline();
    } else {
        m_alignment.align(from, to);
    }
    f.leadingDistance = m_alignment.distance();
    auto const pairs = m_alignment.pairs();

    f.parallelPerfect = fromOutline.midiNotes && toOutline.midiNotes ? anyParallelPerfectMidi(pairs)
                                                                      : anyParallelPerfectPlain(pairs);
    f.topMotion = absDifference(toOutline.last, fromOutline.last);
    f.voiceOverlap = anyVoiceOverlap(pairs, m_overlapForm);
    // The outer-voice features as the ceilings take them from the outlines.
    if (fromOutline.count >= 2 && toOutline.count >= 2) {
        f.outerParallel = outerParallel(fromOutline, toOutline);
        f.hiddenOctave = hiddenOctave(fromOutline, toOutline);
    }
    return f;
}

VoicingOutline VoiceLeadScorer::outline(std::vector<int> const& v) const {
    VoicingOutline o;
    o.count = static_cast<std::int64_t>(v.size());
    if (v.empty()) return o;
    o.first = v.front();
    o.last = v.back();
    o.firstPitchClass = detail::pitchClassOfNote(o.first);
    o.midiNotes = noteBits(v) <= 127u;
    if (v.size() >= 2) {
        std::int64_t const outer = o.last - o.first;
        std::int64_t const outerClass = detail::pitchClassOfNote(outer);
        o.outerPerfect = outerClass == 0 || outerClass == 7;
        o.outerOctaves = outer > 0 && outerClass == 0;  // a positive multiple of 12
    }
    if (m_closedTopGap.active && v.size() == 3) {
        std::int64_t const gap = static_cast<std::int64_t>(v[2]) - v[1];
        if (gap > m_options.closedTopGapLimit) {
            o.closedTopGapTerm = static_cast<double>(gap - m_options.closedTopGapLimit) * m_closedTopGap.weight;
        }
    }
    return o;
}

double VoiceLeadScorer::transition(std::vector<int> const& from, std::vector<int> const& to,
                                    ScoringChordTraits const& fromChord, ScoringChordTraits const& toChord) {
    return transition(from, to, outline(from), outline(to), bassRulesApply(fromChord, toChord));
}

double VoiceLeadScorer::transition(std::vector<int> const& from, std::vector<int> const& to,
                                    VoicingOutline const& fromOutline, VoicingOutline const& toOutline,
                                    bool bassRules) {
    return score(from, to, fromOutline, toOutline, bassRules, false);
}

std::int64_t VoiceLeadScorer::measureAlignment(std::vector<int> const& from, std::vector<int> const& to) {
    m_alignment.measure(from, to);
    return m_alignment.distance();
}

double VoiceLeadScorer::transitionOfMeasured(std::vector<int> const& from, std::vector<int> const& to,
                                              VoicingOutline const& fromOutline,
                                              VoicingOutline const& toOutline, bool bassRules) {
    return score(from, to, fromOutline, toOutline, bassRules, true);
}

// Inlined into its two callers: the solver's exact transitions take it for every pair they price.
TONQUILL_ALWAYS_INLINE inline double VoiceLeadScorer::score(std::vector<int> const& from, std::vector<int> const& to,
                               VoicingOutline const& fromOutline, VoicingOutline const& toOutline,
                               bool bassRules, bool measured) {
    auto const f = features(from, to, fromOutline, toOutline, measured);
    auto const& c = m_coefficients;
    double const q = transitionRules(fromOutline, toOutline, bassRules);

    double score = 0.0;
    auto const flag = [this](ScoreFeature feature, bool on) {
        return m_flagTerms[static_cast<std::size_t>(feature)][on];
    };
    score += flag(ParallelPerfect, f.parallelPerfect);
    score += coefficient(c, NoteCountChange) * static_cast<double>(f.noteCountChange);
    score += coefficient(c, TopMotion) * static_cast<double>(f.topMotion);
    score += flag(OuterParallel, f.outerParallel);
    score += flag(VoiceOverlap, f.voiceOverlap);
    score += coefficient(c, LeadingDistance) * static_cast<double>(f.leadingDistance);
    score += flag(HiddenOctave, f.hiddenOctave);
    return score + q;
}

// A path also crosses every other row and column of the cost matrix, so it pays, for each later note
// of either voicing, at least that note's distance to the nearest note of the other voicing.
std::int64_t VoiceLeadScorer::fullAlignmentFloor(std::vector<int> const& a, std::vector<int> const& b,
                                                  std::int64_t quick) {
    if (a.empty() || b.empty()) return 0;
    std::int64_t const start = absDifference(a.front(), b.front());
    std::int64_t aToB = 0;
    std::int64_t bToA = 0;
    if (!voicerPortPackedNearestSums(a, b, aToB, bToA)) {
        aToB = nearestDistanceSum(a, b);
        bToA = nearestDistanceSum(b, a);
    }
    return std::max(quick, start + std::max(aToB, bToA));
}

double VoiceLeadScorer::transitionCeiling(std::vector<int> const& from, std::vector<int> const& to,
                                           ScoringChordTraits const& fromChord,
                                           ScoringChordTraits const& toChord) const {
    if (!m_ceilingValid) return std::numeric_limits<double>::infinity();
    auto const a = outline(from);
    auto const b = outline(to);
    auto const base = ceilingBase(a, b, bassRulesApply(fromChord, toChord));
    double const distanceTerm = coefficient(m_coefficients, LeadingDistance) *
                                static_cast<double>(fullAlignmentFloor(from, to, quickAlignmentFloor(a, b)));
    return (base.value + distanceTerm) + 1e-9 * (1.0 + base.magnitude + std::fabs(distanceTerm));
}

bool VoiceLeadScorer::transitionCannotReach(std::vector<int> const& from, std::vector<int> const& to,
                                             ScoringChordTraits const& fromChord,
                                             ScoringChordTraits const& toChord, double path, double best) const {
    if (!m_ceilingValid) return false;
    auto const a = outline(from);
    auto const b = outline(to);
    auto const base = ceilingBase(a, b, bassRulesApply(fromChord, toChord));
    std::int64_t const quick = quickAlignmentFloor(a, b);
    if (certainlyBelow(base, quick, path, best)) return true;
    return certainlyBelow(base, fullAlignmentFloor(from, to, quick), path, best);
}

double VoiceLeadScorer::transitionUpperBound(std::int64_t maxCountChange) const {
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    auto const& c = m_coefficients;
    // Top motion, leading distance and the closed top gap grow without limit.
    if (!(coefficient(c, TopMotion) <= 0.0) || !(coefficient(c, LeadingDistance) <= 0.0)) return kUnbounded;
    if (m_closedTopGap.active && !(m_closedTopGap.weight <= 0.0)) return kUnbounded;

    double bound = positivePart(coefficient(c, ParallelPerfect)) +
                   positivePart(coefficient(c, NoteCountChange)) *
                       static_cast<double>(std::max<std::int64_t>(maxCountChange, 0)) +
                   positivePart(coefficient(c, OuterParallel)) + positivePart(coefficient(c, VoiceOverlap)) +
                   positivePart(coefficient(c, HiddenOctave));
    if (m_staticTop.active) bound += positivePart(m_staticTop.weight);
    if (m_options.allowBassChanges) {
        if (m_staticBass.active) bound += positivePart(m_staticBass.weight);
        if (m_bassOctaveJump.active) bound += positivePart(m_bassOctaveJump.weight);
    }
    return std::isfinite(bound) ? bound : kUnbounded;
}

double voicerPortUnaryScore(std::vector<int> const& voicing, Chord const& chord, VoicerPortOptions const& options,
                            VoicerPortCacheState& caches) {
    return VoiceLeadScorer(options).unary(voicing, voicerPortChordTraits(chord), caches);
}

double voicerPortTransitionScore(std::vector<int> const& from, std::vector<int> const& to, Chord const& fromChord,
                                 Chord const& toChord, VoicerPortOptions const& options) {
    VoiceLeadScorer scorer(options);
    return scorer.transition(from, to, voicerPortChordTraits(fromChord), voicerPortChordTraits(toChord));
}

}  // namespace tonquill
